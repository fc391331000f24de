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

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Compares as people read names: runs of digits by their value, other text without regard
// to case; the same in every locale.
int Natural(QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej]))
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

// A text whose plain order is the order Natural gives, made once per row so that sorting
// many rows compares plain texts: the characters case-folded, and each run of digits as a
// "0", the length of its number (leading zeros left out) and that number's digits. A digit
// and the "0" that stands for its run rank alike against any other character.
void AppendNaturalKey(QString& key, QStringView text) {
    for (qsizetype i = 0; i < text.size();) {
        if (!IsDigit(text[i])) {
            key += text[i++].toCaseFolded();
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && IsDigit(text[end]))
            ++end;
        while (i + 1 < end && text[i] == QLatin1Char('0'))
            ++i;
        key += QLatin1Char('0');
        key += QChar(char16_t(end - i));
        key += text.mid(i, end - i);
        i = end;
    }
}

// A folder path's key: the key of each part, each ended by U+0000, which ranks below every
// character of a name. So a folder comes right before its sub-folders, and "a" before "a b".
QString FolderKey(QStringView folder) {
    QString key;
    key.reserve(folder.size() + 8);
    for (QStringView part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        AppendNaturalKey(key, part);
        key += QChar(0);
    }
    return key;
}

} // namespace

int NaturalCompare(const QString& a, const QString& b) {
    return Natural(a, b);
}

RowOrder OrderByName(const QStringList& rows, const std::function<bool(const QString&)>& exists) {
    const int n = int(rows.size());
    struct Key {
        bool gone = false;
        QString folder;
        QString folderKey;
        QString nameKey;
    };
    std::vector<Key> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Key& k = keys[size_t(i)];
        const QString& row = rows[i];
        k.gone = !exists(row);
        const QString name = GetFileName(row, QLatin1Char('/'));
        k.folder = row.left(row.size() - name.size());
        k.folderKey = FolderKey(k.folder);
        AppendNaturalKey(k.nameKey, name);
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
        // (100CANON/IMG_0001.JPG, 101CANON/IMG_0001.JPG) are two shoots, not one. Folders
        // that read the same yet are written differently (case, leading zeros) do not mix
        // either.
        if (const int c = QStringView(ka.folderKey).compare(kb.folderKey))
            return c < 0;
        if (ka.folder != kb.folder)
            return ka.folder < kb.folder;
        return ka.nameKey < kb.nameKey;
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
