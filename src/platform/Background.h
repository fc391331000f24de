#pragma once
// Work that would hold the window: done on a thread of the global pool, at a lower priority
// than the window's own thread, with its result handed back on the receiver's thread.

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <type_traits>
#include <unistd.h>
#include <utility>

namespace vm {

// A little below the window's thread: it goes first whenever both want a processor, while the
// work, which the user waits for, still gets its share on a busy machine.
inline constexpr int BackgroundNice = 5;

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
        // (An ordinary user cannot raise it back, so the pool's thread keeps the lower
        // priority: it only ever does such work.)
        ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), BackgroundNice);
        promise->addResult(work());
        promise->finish();
    });
}

} // namespace vm
