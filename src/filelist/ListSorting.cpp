#include "ListSorting.h"

#include "DateTaken.h"
#include "fs/Paths.h"

#include <QThread>
#include <algorithm>
#include <numeric>
#include <sys/stat.h>
#include <thread>

namespace vm {

namespace {

bool FileIsThere(const QString& path) {
    const auto native = NativePath(path);
    struct stat st;
    return native && ::stat(native->constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

RowOrder Identity(int n) {
    RowOrder order(static_cast<size_t>(std::max(n, 0)));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// Runs work(i) for every i below n on a few threads.
void ForEachIndex(int n, const std::function<void(int)>& work) {
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    if (n < 64 || threads == 1) {
        for (int i = 0; i < n; ++i)
            work(i);
        return;
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = t; i < n; i += threads)
                work(i);
        });
    for (auto& th : pool)
        th.join();
}

} // namespace

namespace {

// Compares as people read names: runs of digits by their value, other text without regard
// to case; the same in every locale.
int Natural(QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros do not count; then the longer run is the larger number.
            qsizetype si = i, sj = j;
            while (si + 1 < ei && a[si] == QLatin1Char('0'))
                ++si;
            while (sj + 1 < ej && b[sj] == QLatin1Char('0'))
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            if (const int c = a.mid(si, ei - si).compare(b.mid(sj, ej - sj)))
                return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

// A folder path as its parts, for comparing part by part.
QList<QStringView> FolderParts(const QString& folder) {
    return QStringView(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

int Folders(const QString& a, const QList<QStringView>& pa, const QString& b,
            const QList<QStringView>& pb) {
    if (a == b)
        return 0;
    for (qsizetype i = 0; i < pa.size() && i < pb.size(); ++i)
        if (const int c = Natural(pa[i], pb[i]))
            return c;
    if (pa.size() != pb.size())
        return pa.size() < pb.size() ? -1 : 1;
    // Two folders that read the same (case or leading zeros apart) are still two folders:
    // their rows do not mix.
    return a < b ? -1 : 1;
}

} // namespace

int NaturalCompare(const QString& a, const QString& b) {
    return Natural(a, b);
}

int FolderCompare(const QString& a, const QString& b) {
    return Folders(a, FolderParts(a), b, FolderParts(b));
}

RowOrder OrderByName(const QStringList& rows, const std::function<bool(const QString&)>& exists) {
    const int n = int(rows.size());
    struct Key {
        bool gone;
        QString name;
        QString folder;
        QList<QStringView> parts; // of folder
    };
    // Room for every key first: the parts look into the folder texts, which stay put.
    std::vector<Key> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Key& k = keys[size_t(i)];
        const QString& row = rows[i];
        k.gone = !exists(row);
        k.name = GetFileName(row, QLatin1Char('/'));
        k.folder = row.left(row.size() - k.name.size());
        k.parts = FolderParts(k.folder);
    }
    RowOrder order = Identity(n);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Key& ka = keys[size_t(a)];
        const Key& kb = keys[size_t(b)];
        if (ka.gone != kb.gone)
            return kb.gone;
        if (ka.gone)
            return false;
        // One folder's files stay together: two camera folders that use the same names
        // (100CANON/IMG_0001.JPG, 101CANON/IMG_0001.JPG) are two shoots, not one.
        if (const int c = Folders(ka.folder, ka.parts, kb.folder, kb.parts))
            return c < 0;
        return Natural(ka.name, kb.name) < 0;
    });
    return order;
}

RowOrder OrderByName(const QStringList& rows) {
    return OrderByName(rows, FileIsThere);
}

RowOrder OrderByDateTaken(const QStringList& rows, const DateOf& dateOf) {
    const int n = int(rows.size());
    // Milliseconds since the epoch; a file that is gone has no date.
    std::vector<std::optional<qint64>> when(static_cast<size_t>(n));
    ForEachIndex(n, [&](int i) {
        if (const auto d = dateOf(rows[i]))
            when[size_t(i)] = d->toMSecsSinceEpoch();
    });
    RowOrder order = Identity(n);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto& wa = when[size_t(a)];
        const auto& wb = when[size_t(b)];
        if (wa.has_value() != wb.has_value())
            return wa.has_value();
        return wa && *wa < *wb;
    });
    return order;
}

RowOrder OrderByDateTaken(const QStringList& rows) {
    return OrderByDateTaken(rows, DateTaken);
}

RowOrder ReversedOrder(int rowCount) {
    RowOrder order = Identity(rowCount);
    std::reverse(order.begin(), order.end());
    return order;
}

} // namespace vm
