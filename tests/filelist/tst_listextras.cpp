// The list's extras: dates taken, the orders of the context menu, thumbnails and the menu.
#include "ExifJpeg.h"
#include "ScriptedDesktop.h"
#include "TestEnv.h"
#include "filelist/DateTaken.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListView.h"
#include "filelist/ListContextMenu.h"
#include "filelist/ListSorting.h"
#include "filelist/ThumbnailCache.h"
#include "filelist/ThumbnailDelegate.h"
#include "fs/RegularFile.h"

#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>
#include <numeric>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vm;

namespace {

QImage Striped(int w, int h) {
    // Left half red, right half blue: shows which way a picture was turned.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? qRgb(220, 0, 0) : qRgb(0, 0, 220));
    return img;
}

void SetModified(const QString& path, const QDateTime& when) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

QStringList Apply(const QStringList& rows, const RowOrder& order) {
    QStringList out;
    for (int i : order)
        out << rows[i];
    return out;
}

// The captions of a menu's items, separators left out.
QStringList ItemTexts(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

// A list shown in a view on a scripted desktop, holding the given rows.
struct ViewedList {
    FileListModel list;
    test::ScriptedDesktop desktop;
    BusyState busy{desktop};
    FileListView view{desktop, busy};
    explicit ViewedList(std::initializer_list<const char*> rows = {}) {
        view.setModel(&list);
        for (const char* r : rows)
            list.append(QString::fromLatin1(r));
    }
};

} // namespace

class TestListExtras : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString at(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() { test::UseTemporarySettings(); }

    void parseExifDate_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected"); // ISO form, empty for none
        QTest::newRow("camera form") << QByteArray("2021:07:04 09:15:30") << "2021-07-04T09:15:30";
        QTest::newRow("dashes") << QByteArray("2021-07-04 09:15:30") << "2021-07-04T09:15:30";
        QTest::newRow("padded") << QByteArray("2021:07:04 09:15:30  ") << "2021-07-04T09:15:30";
        QTest::newRow("blank date") << QByteArray("0000:00:00 00:00:00") << "";
        QTest::newRow("spaces only") << QByteArray("                   ") << "";
        QTest::newRow("no day 31") << QByteArray("2021:02:31 10:00:00") << "";
        QTest::newRow("mixed marks") << QByteArray("2021:07-04 09:15:30") << "";
        QTest::newRow("short") << QByteArray("2021:07:04") << "";
    }
    void parseExifDate() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        const auto d = ParseExifDate(text);
        QCOMPARE(d ? d->toString(Qt::ISODate) : QString(), expected);
    }

    // Names and file times say one order, the cameras' records another: the records win;
    // files without a record fall back to their time; files that are gone go last.
    void orderByDateTaken() {
        const QStringList names = {"a.jpg", "b.jpg", "c.jpg", "d-no-exif.jpg", "e.txt"};
        QVERIFY(test::WriteJpegWithExif(at("a.jpg"), Striped(8, 8), "2020:05:03 10:00:00"));
        QVERIFY(test::WriteJpegWithExif(at("b.jpg"), Striped(8, 8), "2020:05:01 10:00:00"));
        QVERIFY(test::WriteJpegWithExif(at("c.jpg"), Striped(8, 8), "2020:05:02 10:00:00"));
        QVERIFY(test::WriteJpegWithExif(at("d-no-exif.jpg"), Striped(8, 8), ""));
        test::WriteFile(at("e.txt"), "not a picture");
        const QDateTime base(QDate(2020, 5, 2), QTime(12, 0));
        SetModified(at("a.jpg"), base.addDays(-30)); // times say a, b, c
        SetModified(at("b.jpg"), base.addDays(-20));
        SetModified(at("c.jpg"), base.addDays(-10));
        SetModified(at("d-no-exif.jpg"), base); // between c and a by its time
        SetModified(at("e.txt"), base.addYears(-5));

        QCOMPARE(ExifDateTaken(at("a.jpg"))->toString(Qt::ISODate),
                 QStringLiteral("2020-05-03T10:00:00"));
        QVERIFY(!ExifDateTaken(at("d-no-exif.jpg")));
        QVERIFY(!ExifDateTaken(at("e.txt")));
        QCOMPARE(*DateTaken(at("d-no-exif.jpg")), base);
        QVERIFY(!DateTaken(at("gone.jpg")));

        QStringList rows;
        rows << at("gone.jpg");
        for (const QString& n : names)
            rows << at(n);
        rows << at("b.jpg"); // a repeat keeps its place after its twin
        const QStringList sorted = Apply(rows, OrderByDateTaken(rows));
        QCOMPARE(sorted, QStringList({at("e.txt"), at("b.jpg"), at("b.jpg"), at("c.jpg"),
                                      at("d-no-exif.jpg"), at("a.jpg"), at("gone.jpg")}));
    }

    // Equal dates keep their order; so does a list sorted twice; many rows on several threads
    // give the same order as one thread.
    void dateOrderIsStable() {
        QStringList rows;
        QHash<QString, QDateTime> dates;
        for (int i = 0; i < 500; ++i) {
            const QString name = QStringLiteral("r%1").arg(i);
            rows << name;
            if (i % 7 != 0)
                dates[name] = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs((i * 37) % 50);
        }
        const DateOf dateOf = [&](const QString& p) -> std::optional<QDateTime> {
            if (!dates.contains(p))
                return std::nullopt;
            return dates.value(p);
        };
        const QStringList once = Apply(rows, OrderByDateTaken(rows, dateOf));
        QCOMPARE(Apply(once, OrderByDateTaken(once, dateOf)), once);
        for (int i = 1; i < once.size(); ++i) {
            const bool ga = !dates.contains(once[i - 1]), gb = !dates.contains(once[i]);
            QVERIFY(!ga || gb); // gone ones last
            if (!ga && !gb) {
                QVERIFY(dates[once[i - 1]] <= dates[once[i]]);
                if (dates[once[i - 1]] == dates[once[i]])
                    QVERIFY(rows.indexOf(once[i - 1]) < rows.indexOf(once[i]));
            } else if (ga && gb) {
                QVERIFY(rows.indexOf(once[i - 1]) < rows.indexOf(once[i]));
            }
        }
    }

    void naturalCompare_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("numbers by value") << "IMG_9.jpg"
                                          << "IMG_10.jpg" << -1;
        QTest::newRow("leading zeros") << "IMG_0010.jpg"
                                       << "IMG_9.jpg" << 1;
        QTest::newRow("case ignored") << "img_2.JPG"
                                      << "IMG_2.jpg" << 0;
        QTest::newRow("prefix first") << "IMG"
                                      << "IMG_1" << -1;
        QTest::newRow("non-Latin") << "Ärger 2.jpg"
                                   << "ärger 10.jpg" << -1;
    }
    void naturalCompare() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(NaturalCompare(a, b), expected);
        QCOMPARE(NaturalCompare(b, a), -expected);
    }

    void orderByName_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two camera folders, same names")
            << QStringList{"/card/DCIM/101CANON/IMG_0002.JPG", "/card/DCIM/100CANON/IMG_0001.XMP",
                           "/card/DCIM/101CANON/IMG_0001.JPG", "/card/DCIM/100CANON/IMG_0001.JPG",
                           "/card/DCIM/100CANON/IMG_0001.CR2", "/card/DCIM/101CANON/IMG_0001.XMP",
                           "/card/DCIM/100CANON/IMG_0002.JPG"}
            << QStringList{"/card/DCIM/100CANON/IMG_0001.CR2", "/card/DCIM/100CANON/IMG_0001.JPG",
                           "/card/DCIM/100CANON/IMG_0001.XMP", "/card/DCIM/100CANON/IMG_0002.JPG",
                           "/card/DCIM/101CANON/IMG_0001.JPG", "/card/DCIM/101CANON/IMG_0001.XMP",
                           "/card/DCIM/101CANON/IMG_0002.JPG"};
        QTest::newRow("numbers by value, case ignored, gone ones last")
            << QStringList{"/c/IMG_10.JPG", "/b/img_9.jpg", "/gone/a.jpg",
                           "/a/IMG_10.JPG", "/a/Img_2.jpg", "/gone/0.jpg"}
            << QStringList{"/a/Img_2.jpg",  "/a/IMG_10.JPG", "/b/img_9.jpg",
                           "/c/IMG_10.JPG", "/gone/a.jpg",   "/gone/0.jpg"};
        QTest::newRow("folders by number too")
            << QStringList{"/p/Day 10/a.jpg", "/p/Day 9/b.jpg", "/p/Day 9/a.jpg"}
            << QStringList{"/p/Day 9/a.jpg", "/p/Day 9/b.jpg", "/p/Day 10/a.jpg"};
        QTest::newRow("a folder's files, then its sub-folders, then the next folder")
            << QStringList{"/p/a b/x.jpg", "/p/a/sub/y.jpg", "/p/a/z.jpg", "/p/z.jpg", "/p/a/b.jpg"}
            << QStringList{"/p/z.jpg", "/p/a/b.jpg", "/p/a/z.jpg", "/p/a/sub/y.jpg",
                           "/p/a b/x.jpg"};
        QTest::newRow("names that read the same keep their order")
            << QStringList{"/p/IMG_1.jpg",  "/p/IMG_2.jpg", "/p/img_1.JPG",
                           "/p/Img_01.jpg", "/p/IMG_0.jpg", "/p/IMG_1.jpg"}
            << QStringList{"/p/IMG_0.jpg",  "/p/IMG_1.jpg", "/p/img_1.JPG",
                           "/p/Img_01.jpg", "/p/IMG_1.jpg", "/p/IMG_2.jpg"};
        QTest::newRow("folders that read the same do not mix")
            << QStringList{"/p/Card/b.jpg", "/p/card/a.jpg", "/p/Card/a.jpg", "/p/card/c.jpg"}
            << QStringList{"/p/Card/a.jpg", "/p/Card/b.jpg", "/p/card/a.jpg", "/p/card/c.jpg"};
    }
    void orderByName() {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, expected);
        const auto exists = [](const QString& p) { return !p.startsWith(QLatin1String("/gone")); };
        const QStringList sorted = Apply(rows, OrderByName(rows, exists));
        QCOMPARE(sorted, expected);
        // Sorted again, nothing moves.
        QCOMPARE(Apply(sorted, OrderByName(sorted, exists)), sorted);
    }

    // Many names made of the pieces where the order is easiest to get wrong come in the order
    // NaturalCompare gives them, ties in their old order; as folder names, too, where names
    // that read the same yet are written differently stay apart.
    void orderByNameAgreesWithNaturalCompare() {
        const QStringList pieces = {"IMG_", "img_", "0", "007", "9", "10", "99", ".jpg", ".JPG",
                                    " ",    "-",    "a", "B",   "Ä", "ä",  "ß",  "x1y"};
        QRandomGenerator random(20);
        QStringList names;
        for (int i = 0; i < 3000; ++i) {
            QString name;
            for (int count = 1 + int(random.bounded(5)); count > 0; --count)
                name += pieces[int(random.bounded(int(pieces.size())))];
            names << name;
        }
        const auto exists = [](const QString&) { return true; };
        RowOrder expected(names.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int a, int b) { return NaturalCompare(names[a], names[b]) < 0; });
        QStringList files, folders;
        for (const QString& name : names) {
            files << "/card/" + name;
            folders << "/card/" + name + "/IMG_0001.JPG";
        }
        QCOMPARE(OrderByName(files, exists), expected);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const int c = NaturalCompare(names[a], names[b]);
            return c != 0 ? c < 0 : names[a] < names[b];
        });
        QCOMPARE(OrderByName(folders, exists), expected);
    }

    void reversedOrder() {
        const QStringList rows = {"/c/IMG_10.JPG", "/b/img_9.jpg", "/gone/a.jpg", "/a/IMG_10.JPG",
                                  "/a/Img_2.jpg"};
        QCOMPARE(Apply(rows, ReversedOrder(int(rows.size()))),
                 QStringList({"/a/Img_2.jpg", "/a/IMG_10.JPG", "/gone/a.jpg", "/b/img_9.jpg",
                              "/c/IMG_10.JPG"}));
    }

    // The selection and a kept index follow their rows; an order that is no permutation is
    // refused.
    void reorderRows() {
        FileListModel list;
        for (const char* r : {"a", "b", "c", "d"})
            list.append(QString::fromLatin1(r));
        QPersistentModelIndex kept = list.index(1, 0); // "b"
        list.reorder({3, 2, 1, 0});
        QCOMPARE(list.paths(), QStringList({"d", "c", "b", "a"}));
        QCOMPARE(kept.row(), 2);
        list.reorder({0, 0, 1, 2});
        list.reorder({0, 1, 2});
        list.reorder({0, 1, 2, 4});
        QCOMPARE(list.paths(), QStringList({"d", "c", "b", "a"}));
    }

    void decodeThumbnail_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<bool>("redOnLeft");
        QTest::newRow("upright") << 1 << QSize(48, 24) << true;
        QTest::newRow("turned right (6)") << 6 << QSize(16, 32) << false;
        QTest::newRow("mirrored (2)") << 2 << QSize(48, 24) << false;
    }
    // Upright by the EXIF orientation, aspect kept, fitted into the box.
    void decodeThumbnail() {
        QFETCH(int, orientation);
        QFETCH(QSize, expected);
        QFETCH(bool, redOnLeft);
        const QString path = at(QStringLiteral("o%1.jpg").arg(orientation));
        QVERIFY(
            test::WriteJpegWithExif(path, Striped(800, 400), "2020:01:01 00:00:00", orientation));
        const QImage t = DecodeThumbnail(path, QSize(48, 32));
        QCOMPARE(t.size(), expected);
        const QRgb left = t.pixel(2, t.height() / 2);
        if (orientation == 6) {
            // A quarter turn clockwise puts the left half on top.
            QVERIFY(qRed(t.pixel(t.width() / 2, 2)) > 150);
            QVERIFY(qBlue(t.pixel(t.width() / 2, t.height() - 3)) > 150);
        } else {
            QCOMPARE(qRed(left) > 150, redOnLeft);
        }
    }

    void unreadableFilesHaveNoThumbnail() {
        test::WriteFile(at("plain.txt"), "hello");
        QByteArray half = test::JpegWithExif(Striped(64, 64), "");
        QVERIFY(DecodeThumbnail(at("plain.txt"), QSize(48, 32)).isNull());
        QVERIFY(DecodeThumbnail(at("nothing-here.jpg"), QSize(48, 32)).isNull());
        test::WriteFile(at("head-only.jpg"), half.left(20));
        QVERIFY(DecodeThumbnail(at("head-only.jpg"), QSize(48, 32)).isNull());
    }

    // What is no regular file is never opened, so a named pipe nobody writes to holds nothing
    // up: no picture (the crossed frame), no date (the bottom of a date order).
    void filesThatAreNoFilesAreNotRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("socket") << "socket";
        QTest::newRow("device") << "device";
        QTest::newRow("folder") << "folder";
    }
    void filesThatAreNoFilesAreNotRead() {
        QFETCH(QString, kind);
        int socketFd = -1;
        QString path = at("odd-" + kind + ".jpg");
        if (kind == "fifo") {
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "socket") {
            QFile::remove(path);
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            QCOMPARE(::listen(socketFd, 1), 0);
        } else if (kind == "device") {
            path = "/dev/zero";
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        QVERIFY(!OpenRegularFile(path));
        QCOMPARE(OpenRegularFileDescriptor(path), -1);
        QVERIFY(DecodeThumbnail(path, QSize(48, 32)).isNull());
        QVERIFY(!ExifDateTaken(path));
        QVERIFY(!DateTaken(path));

        ThumbnailCache cache;
        cache.want({path});
        QTRY_VERIFY(cache.idle());
        QCOMPARE(cache.lookup(path), ThumbnailCache::State::Unreadable);

        QVERIFY(test::WriteJpegWithExif(at("dated.jpg"), Striped(8, 8), "2020:05:03 10:00:00"));
        const QStringList rows{path, at("dated.jpg")};
        QCOMPARE(Apply(rows, OrderByDateTaken(rows)), QStringList({at("dated.jpg"), path}));
        if (socketFd >= 0)
            ::close(socketFd);
    }

    // Sort by Date Taken reads the dates in the background: the list keeps its order and shows
    // the busy pointer until they are read; rows added meanwhile are sorted with the rest; a
    // later order of the user's replaces it.
    void sortByDateTakenReadsInTheBackground() {
        QStringList files;
        for (int i = 0; i < 5; ++i) {
            files << at(QStringLiteral("bg%1.jpg").arg(i));
            const QByteArray date = QStringLiteral("2021:0%1:01 10:00:00").arg(5 - i).toLatin1();
            QVERIFY(test::WriteJpegWithExif(files.last(), Striped(8, 8), date));
        }
        ViewedList viewed;
        auto& [list, desktop, busy, view] = viewed;
        for (int i = 0; i < 3; ++i)
            list.append(files[i]);
        view.sortRows(FileListView::RowOrderKind::DateTaken);
        QVERIFY(view.sortingByDate());
        QCOMPARE(view.viewport()->cursor().shape(), Qt::BusyCursor);
        QCOMPARE(list.paths(), files.mid(0, 3)); // nothing moves before the dates are read
        list.append(files[3]);
        QTRY_VERIFY(!view.sortingByDate());
        QCOMPARE(list.paths(), QStringList({files[3], files[2], files[1], files[0]}));
        QCOMPARE(view.viewport()->cursor().shape(), Qt::ArrowCursor);

        list.append(files[4]);
        view.sortRows(FileListView::RowOrderKind::DateTaken);
        view.sortRows(FileListView::RowOrderKind::Reverse);
        QVERIFY(!view.sortingByDate());
        const QStringList reversed{files[4], files[0], files[1], files[2], files[3]};
        QCOMPARE(list.paths(), reversed);
        QTest::qWait(200); // the dates read meanwhile change nothing
        QCOMPARE(list.paths(), reversed);
    }

    // Sort by Name, too, is worked out in the background and lands through the event loop:
    // the click returns with the rows as they were and the busy pointer; a row added or
    // removed meanwhile is sorted with the rest; gone files still go to the bottom; a later
    // order of the user's replaces it.
    void sortByNameFinishesThroughTheEventLoop() {
        const QStringList files{at("n/IMG_10.jpg"), at("n/IMG_9.jpg"), at("n/IMG_2.jpg"),
                                at("n/IMG_1.jpg")};
        QDir().mkpath(at("n"));
        for (const QString& f : files)
            QVERIFY(test::WriteJpegWithExif(f, Striped(8, 8), ""));
        const QString gone = at("n/IMG_0.jpg");
        ViewedList viewed;
        auto& [list, desktop, busy, view] = viewed;
        list.append(gone);
        list.append(files[0]);
        list.append(files[1]);
        list.append(files[3]);
        view.sortRows(FileListView::RowOrderKind::Name);
        QVERIFY(view.sorting());
        QVERIFY(!view.sortingByDate());
        QCOMPARE(view.viewport()->cursor().shape(), Qt::BusyCursor);
        QCOMPARE(list.paths(), QStringList({gone, files[0], files[1], files[3]}));
        list.append(files[2]);
        list.removeAt(2); // IMG_9
        QTRY_VERIFY(!view.sorting());
        QCOMPARE(list.paths(), QStringList({files[3], files[2], files[0], gone}));
        QCOMPARE(view.viewport()->cursor().shape(), Qt::ArrowCursor);

        // A date sort asked for meanwhile takes its place; Reverse Order ends either.
        view.sortRows(FileListView::RowOrderKind::Reverse);
        view.sortRows(FileListView::RowOrderKind::Name);
        view.sortRows(FileListView::RowOrderKind::DateTaken);
        QVERIFY(view.sortingByDate());
        QTRY_VERIFY(!view.sorting());
        QCOMPARE(list.paths().last(), gone); // no date: last
        const QStringList before = list.paths();
        view.sortRows(FileListView::RowOrderKind::Name);
        view.sortRows(FileListView::RowOrderKind::Reverse);
        QVERIFY(!view.sorting());
        QStringList reversed = before;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(list.paths(), reversed);
        QTest::qWait(200); // the name order worked out meanwhile changes nothing
        QCOMPARE(list.paths(), reversed);
    }

    // A run that starts while an order is worked out reads the rows by their places: the
    // rows keep them until it ends, then take the order.
    void sortWaitsForTheRunToEnd() {
        QDir().mkpath(at("w"));
        const QStringList files{at("w/c.jpg"), at("w/a.jpg"), at("w/b.jpg")};
        for (const QString& f : files)
            QVERIFY(test::WriteJpegWithExif(f, Striped(8, 8), ""));
        ViewedList viewed;
        auto& [list, desktop, busy, view] = viewed;
        for (const QString& f : files)
            list.append(f);
        view.sortRows(FileListView::RowOrderKind::Name);
        busy.beginBusy();
        QTest::qWait(300);
        QVERIFY(view.sorting());
        QCOMPARE(list.paths(), files);
        busy.endBusy();
        QTRY_VERIFY(!view.sorting());
        QCOMPARE(list.paths(), QStringList({files[1], files[2], files[0]}));
    }

    // Pictures arrive in the background; the cache keeps no more than its limit; a wish list
    // that is replaced drops what is no longer wanted.
    void cacheIsBoundedAndAnswers() {
        QStringList paths;
        for (int i = 0; i < 30; ++i) {
            paths << at(QStringLiteral("c%1.jpg").arg(i));
            QVERIFY(test::WriteJpegWithExif(paths.last(), Striped(200, 100), ""));
        }
        paths << at("plain.txt");
        // Room for about ten 48x24 pictures.
        ThumbnailCache cache(nullptr, 10 * (48 * 24 * 4 + 64), 2);
        cache.setBox(QSize(48, 32));
        QSignalSpy ready(&cache, &ThumbnailCache::ready);
        cache.want(paths);
        QTRY_VERIFY(cache.idle());
        QCOMPARE(ready.count(), paths.size());
        QVERIFY(cache.cachedCount() <= 11);
        QVERIFY(cache.cachedBytes() <= 10 * (48 * 24 * 4 + 64));
        QCOMPARE(cache.lookup(at("plain.txt")), ThumbnailCache::State::Unreadable);
        QPixmap p;
        int kept = 0;
        for (int i = 0; i < 30; ++i)
            if (cache.lookup(paths[i], &p) == ThumbnailCache::State::Ready) {
                ++kept;
                QCOMPARE(p.size(), QSize(48, 24));
            }
        QVERIFY(kept >= 9 && kept <= 10); // the rest made room

        ready.clear();
        cache.want(paths.mid(0, 3));
        cache.want({});
        QTRY_VERIFY(cache.idle());
        QVERIFY(ready.count() <= 3);

        // Forgotten while decodes are in hand: the next wishes are still served.
        cache.want(paths.mid(10, 6));
        cache.forget();
        QCOMPARE(cache.cachedCount(), 0);
        cache.want(paths.mid(0, 4));
        QTRY_VERIFY(cache.idle());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(cache.lookup(paths[i]), ThumbnailCache::State::Ready);
    }

    // With thumbnails off the rows are drawn and measured by the plain delegate; on, they
    // are two text lines high.
    void rowHeights() {
        ViewedList viewed;
        auto& [list, desktop, busy, view] = viewed;
        list.append(at("c0.jpg"));
        view.resize(300, 200);
        const QStyledItemDelegate plain;
        QStyleOptionViewItem opt;
        opt.initFrom(view.viewport());
        opt.font = view.font();
        opt.fontMetrics = view.fontMetrics();
        const QModelIndex i = list.index(0, 0);
        QCOMPARE(view.itemDelegate()->sizeHint(opt, i), plain.sizeHint(opt, i));
        const int plainRow = view.sizeHintForRow(0);
        view.setThumbnailsShown(true);
        QVERIFY(view.sizeHintForRow(0) >= 2 * view.fontMetrics().lineSpacing());
        view.setThumbnailsShown(false);
        QCOMPARE(view.sizeHintForRow(0), plainRow);
    }

    void contextMenuItems() {
        ViewedList viewed;
        auto& [list, desktop, busy, view] = viewed;
        auto menu = view.contextMenuFor(std::nullopt);
        QCOMPARE(ItemTexts(*menu),
                 QStringList({"&Show Thumbnails", "Sort by &Name", "Sort by &Date Taken",
                              "&Reverse Order", "Re&move Files That Are Not JPEG Images",
                              "Open Containing &Folder", "Open &Image", "&Preview Slideshow"}));
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->text() != QLatin1String(listmenu::ShowThumbnails))
                QVERIFY2(!a->isEnabled(), qPrintable(a->text())); // nothing to act on

        list.append(QStringLiteral("/photos/b.jpg"));
        list.append(QStringLiteral("/photos/a.jpg"));
        auto onRow = view.contextMenuFor(1);
        QAction* folder = onRow->actions()[7];
        QAction* image = onRow->actions()[8];
        QCOMPARE(folder->text(), QString::fromLatin1(listmenu::OpenContainingFolder));
        folder->trigger();
        image->trigger();
        QCOMPARE(desktop.opened, QStringList({"/photos", "/photos/a.jpg"}));

        QSignalSpy thumbs(&view, &FileListView::thumbnailsShownChanged);
        onRow->actions()[0]->trigger();
        QVERIFY(view.thumbnailsShown());
        QCOMPARE(thumbs.count(), 1);
        QVERIFY(view.contextMenuFor(0)->actions()[0]->isChecked());

        QSignalSpy preview(&view, &FileListView::previewRequested);
        onRow->actions().last()->trigger();
        QCOMPARE(preview.takeFirst().at(0).toInt(), 1);
    }

    // While the window is busy the items that change rows do nothing, like Delete.
    void busyListIsLeftAlone() {
        ViewedList viewed({"/x/c.jpg", "/x/a.jpg", "/x/b.jpg"});
        auto& [list, desktop, busy, view] = viewed;
        QSignalSpy remove(&view, &FileListView::removeNonJpegRequested);
        busy.beginBusy();
        view.sortRows(FileListView::RowOrderKind::Reverse);
        view.sortRows(FileListView::RowOrderKind::Name);
        view.requestRemoveNonJpeg();
        QCOMPARE(list.paths(), QStringList({"/x/c.jpg", "/x/a.jpg", "/x/b.jpg"}));
        QCOMPARE(remove.count(), 0);
        busy.endBusy();
        view.sortRows(FileListView::RowOrderKind::Reverse);
        view.requestRemoveNonJpeg();
        QCOMPARE(list.paths(), QStringList({"/x/b.jpg", "/x/a.jpg", "/x/c.jpg"}));
        QCOMPARE(remove.count(), 1);
    }

    // Space asks for the preview from the selected row; Shift+F10 and the Menu key open the
    // menu at the selected row; Delete still removes with thumbnails on.
    void keys() {
        ViewedList viewed({"/x/a.jpg", "/x/b.jpg", "/x/c.jpg"});
        auto& [list, desktop, busy, view] = viewed;
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setThumbnailsShown(true);
        view.selectRow(1);
        QSignalSpy preview(&view, &FileListView::previewRequested);
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(preview.count(), 1);
        QCOMPARE(preview.takeFirst().at(0).toInt(), 1);

        for (const auto& key :
             {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
            QStringList seen;
            QTimer::singleShot(0, [&] {
                if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    seen = ItemTexts(*m);
                    m->close();
                }
            });
            QTest::keyClick(&view, key.first, key.second);
            QCOMPARE(seen.size(), 8);
        }
        QTest::keyClick(&view, Qt::Key_Delete);
        QCOMPARE(list.paths(), QStringList({"/x/a.jpg", "/x/c.jpg"}));
    }
};

QTEST_MAIN(TestListExtras)
#include "tst_listextras.moc"
