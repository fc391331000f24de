#pragma once
// Work that would hold the window: done on a thread of the global pool, with its result
// handed back on the receiver's thread. It keeps the window's priority: the user waits for
// it, and the window's thread, asleep between events, still gets a processor at once.

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <type_traits>
#include <utility>

namespace vm {

// Runs work() in the background, then done(result) on the receiver's thread; when the
// receiver is gone by then, the result is dropped. work must use nothing the receiver owns.
template <class Work, class Done> void RunInBackground(QObject* receiver, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    auto* watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         const QFuture<Result> future = watcher->future();
                         if (future.resultCount() > 0)
                             done(future.result());
                     });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
}

} // namespace vm
