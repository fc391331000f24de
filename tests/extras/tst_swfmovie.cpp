// Reading movies into a timeline and moving through it: every kind of movie the converter
// writes, and movies that are broken or hold what the player does not show.
#include "SwfBuild.h"
#include "TestEnv.h"
#include "extras/SwfMovie.h"
#include "extras/SwfPlayhead.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <optional>
#include <sys/resource.h>

using namespace vm;
using test::SwfBuild;

class TestSwfMovie : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QStringList images_, noise_;

    // A movie of the three test images (or of `images`) made by the converter with these
    // options.
    QString Convert(const QString& name, const QStringList& options,
                    const QStringList& images = {}) {
        return test::ConvertImages(dir_.filePath(name), options,
                                   images.isEmpty() ? images_ : images);
    }
    static SwfMovie ReadPath(const QString& path) {
        return SwfMovie::ReadFile(QFile::encodeName(path).toStdString());
    }
    static SwfMovie ReadBytes(const QByteArray& b) {
        return SwfMovie::Read(std::vector<uint8_t>(b.begin(), b.end()));
    }
    // The bitmap-filled shape at the bottom of frame f, 0 when none.
    static uint16_t Bottom(const SwfMovie& m, size_t f) {
        for (const SwfPlaced& p : *m.Frame(f).shown)
            if (m.Kind(p.character) == SwfMovie::Character::Shape && m.Shape(p.character).picture)
                return m.Shape(p.character).picture;
        return 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        images_ = test::WriteRedGreenBlue(dir_.path(), {{320, 240}, {200, 300}, {160, 120}}, 90);
        QCOMPARE(images_.size(), 3);
        // Three pictures of noise, each a good part of a movie and of what a step of its
        // inflating makes.
        for (int i = 0; i < 3; ++i) {
            QImage img(640, 480, QImage::Format_RGB32);
            QRandomGenerator random(i);
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    img.setPixel(x, y, random.generate());
            noise_ << dir_.filePath(QStringLiteral("noise%1.jpg").arg(i));
            QVERIFY(img.save(noise_.back(), "JPEG", 90));
        }
    }

    // Every kind of movie the converter writes reads into the timeline it means: the stage, the
    // rate, one picture after another, each at the place and scale the shape gives it.
    void converterMovies_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("frames");
        QTest::addColumn<double>("rate");
        QTest::addRow("plain") << QStringList{"-r", "2"} << 3 << 2.0;
        QTest::addRow("compressed") << QStringList{"-r", "2", "-z"} << 3 << 2.0;
        QTest::addRow("contain") << QStringList{"-r", "2", "--fit", "contain", "-b", "102030"} << 3
                                 << 2.0;
        QTest::addRow("cover") << QStringList{"-r", "1", "--fit", "cover", "-W", "100", "-H", "100"}
                               << 3 << 1.0;
        QTest::addRow("crossfade") << QStringList{"-r", "0.5", "--crossfade", "1"} << 72 << 12.0;
        QTest::addRow("stop") << QStringList{"-r", "2", "--end", "stop"} << 3 << 2.0;
        QTest::addRow("click") << QStringList{"-r", "1", "--advance", "click"} << 3 << 12.0;
        QTest::addRow("both") << QStringList{"-r", "1", "--advance", "both", "-z"} << 36 << 12.0;
    }
    void converterMovies() {
        QFETCH(QStringList, options);
        QFETCH(int, frames);
        QFETCH(double, rate);
        const QString path = Convert(QTest::currentDataTag() + QStringLiteral(".swf"), options);
        const SwfMovie m = ReadPath(path);
        QCOMPARE(int(m.FrameCount()), frames);
        QCOMPARE(m.FrameRate(), rate);
        QCOMPARE(m.Pictures().size(), size_t(3));
        QCOMPARE(m.Compressed(), options.contains("-z"));
        if (options.contains("-b"))
            QCOMPARE(m.Background(), 0x102030U);
        // The three pictures in turn, first to last, each once.
        QList<uint16_t> order;
        for (size_t f = 0; f < m.FrameCount(); ++f)
            if (order.isEmpty() || order.back() != Bottom(m, f))
                order << Bottom(m, f);
        QCOMPARE(order.size(), 3);
        // Read from the file (the pictures left there until they are decoded) or from its
        // bytes in memory: the same pictures.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const SwfMovie inMemory = ReadBytes(file.readAll());
        QCOMPARE(inMemory.FrameCount(), m.FrameCount());
        for (uint16_t id : order) {
            QCOMPARE(int(m.PictureData(id)[0]), 0xFF);
            QVERIFY(m.PictureData(id) == inMemory.PictureData(id));
        }
        // Each picture's shape covers what the fill maps the picture onto, within the stage.
        for (size_t f = 0; f < m.FrameCount(); ++f)
            for (const SwfPlaced& p : *m.Frame(f).shown) {
                if (m.Kind(p.character) != SwfMovie::Character::Shape)
                    continue;
                const SwfShape& s = m.Shape(p.character);
                QVERIFY(s.area.xMin >= 0 && s.area.yMin >= 0);
                QVERIFY(s.area.xMax <= int(m.StageWidth() * 20));
                QVERIFY(s.area.yMax <= int(m.StageHeight() * 20));
            }
        if (options.contains("cover")) {
            // The 320x240 picture covers the 100x100 stage whole.
            const SwfShape& s = m.Shape(m.Frame(0).shown->front().character);
            QCOMPARE(s.area, (SwfRect{0, 2000, 0, 2000}));
        }
    }

    // A movie file cut short by another program while the movie is held: the pictures still
    // in the file read as before, those cut off read as nothing (no fault); read again, the
    // file is refused as cut short.
    void cutWhileHeld() {
        const QString path = Convert("held.swf", {"-r", "2"});
        const SwfMovie m = ReadPath(path);
        std::vector<SwfPicture> pictures;
        for (const auto& [id, p] : m.Pictures())
            pictures.push_back(p);
        std::sort(pictures.begin(), pictures.end(),
                  [](const SwfPicture& a, const SwfPicture& b) { return a.offset < b.offset; });
        std::map<uint16_t, std::vector<uint8_t>> before;
        for (const auto& [id, p] : m.Pictures())
            before[id] = m.PictureData(id);
        const size_t cut = pictures[1].offset + pictures[1].length / 2;
        QVERIFY(QFile::resize(path, qint64(cut)));
        for (const auto& [id, p] : m.Pictures()) {
            const std::vector<uint8_t> now = m.PictureData(id);
            if (p.offset + p.length <= cut)
                QVERIFY(now == before[id]);
            else
                QVERIFY(now.empty());
        }
        QVERIFY(QFile::resize(path, 0));
        for (const auto& [id, p] : m.Pictures())
            QVERIFY(m.PictureData(id).empty());
        QCOMPARE(m.FrameCount(), size_t(3));
        try {
            ReadPath(path);
            QFAIL("an empty file was read as a movie");
        } catch (const SwfError& e) {
            QCOMPARE(e.kind(), SwfError::Kind::Broken);
        }
    }

    // The movie compressed as the converter's -z writes it, from the bytes of a plain one: its
    // header announcing `declared` bytes, its compressed data cut to `keep` bytes (-1: all).
    static QByteArray Compress(const QByteArray& plain, qint64 declared, qint64 keep = -1) {
        QByteArray data = qCompress(plain.mid(8), 9).mid(4); // without Qt's length in front
        if (keep >= 0)
            data.truncate(keep);
        QByteArray head = plain.left(8);
        head[0] = 'C';
        qToLittleEndian(quint32(declared), head.data() + 4);
        return head + data;
    }

    // A compressed movie is read from its file up to its first frame, the rest in the
    // background; from its bytes, all of it at once. Either way it plays as the plain one
    // does, or is refused with the same line, never shown in part without it.
    void compressed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says"); // empty: it plays
        QTest::addColumn<bool>("opens");   // read from its file, before it is refused
        QFile f(Convert("to compress.swf", {"-r", "2"}, noise_));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray plain = f.readAll();
        const qint64 size = plain.size(), packed = Compress(plain, size).size() - 8;
        QTest::addRow("whole") << Compress(plain, size) << QString() << true;
        QTest::addRow("holding more than it announces")
            << Compress(plain + QByteArray(100, 'x'), size) << QString() << true;
        QTest::addRow("announcing more than it holds")
            << Compress(plain, size + 1000)
            << QStringLiteral("it is cut short: it announces %1 bytes and holds %2")
                   .arg(size + 1000)
                   .arg(size)
            << true;
        QTest::addRow("announcing less than its frames")
            << Compress(plain, size - 40) << QStringLiteral("it is cut short") << true;
        QTest::addRow("cut in its first frame")
            << Compress(plain, size, 60) << QStringLiteral("it is cut short: it announces")
            << false;
        QTest::addRow("cut after its first frame")
            << Compress(plain, size, packed * 3 / 4)
            << QStringLiteral("it is cut short: it announces") << true;
        QByteArray damaged = Compress(plain, size);
        damaged[8 + 40] = char(~damaged[8 + 40]);
        QTest::addRow("damaged") << damaged << QStringLiteral("damaged") << false;
    }
    void compressed() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        QFETCH(bool, opens);
        const auto Outcome = [](const std::function<void()>& read) {
            try {
                read();
                return QString();
            } catch (const SwfError& e) {
                const bool broken = e.kind() == SwfError::Kind::Broken;
                return QString(broken ? "" : "(a part) ") + QString::fromStdString(e.what());
            }
        };
        const QString fromBytes = Outcome([&] { ReadBytes(bytes); });
        QVERIFY2(says.isEmpty() ? fromBytes.isEmpty()
                                : !fromBytes.startsWith("(a part)") && fromBytes.contains(says),
                 qPrintable(fromBytes));
        const QString path = test::WriteFile(dir_.filePath("compressed.swf"), bytes);
        std::optional<SwfMovie> m;
        const QString fromFile = Outcome([&] {
            m.emplace(ReadPath(path));
            // Its first frame is there at once, its last when its reading is done.
            QVERIFY(m->Frame(0).shown);
            QVERIFY(m->Frame(m->FrameCount() - 1).shown);
            m->Finish();
        });
        QCOMPARE(fromFile, fromBytes);
        QCOMPARE(m.has_value(), opens);
        if (!m)
            return;
        QVERIFY(!m->Reading());
        QCOMPARE(m->Failure().has_value(), !says.isEmpty());
        if (!says.isEmpty())
            return;
        const SwfMovie fromMemory = ReadBytes(bytes);
        QCOMPARE(m->FrameCount(), size_t(3));
        QCOMPARE(m->Pictures().size(), size_t(3));
        for (const auto& [id, p] : m->Pictures())
            QVERIFY(m->PictureData(id) == fromMemory.PictureData(id));
    }

    // A compressed movie is inflated into a file in the temporary folder: a folder that cannot
    // take it is a refusal that says so, at once or while the movie is read on.
    void temporaryFolder_data() {
        QTest::addColumn<QString>("folder"); // under ours
        QTest::addColumn<double>("room");    // of the movie's length, what a file may grow to
        QTest::addColumn<bool>("atOnce");
        QTest::addColumn<QString>("says");
        QTest::addRow("missing") << "missing" << 0.0 << true << "missing (No such file";
        QTest::addRow("full at once") << "" << 0.01 << true << "(File too large)";
        QTest::addRow("full later") << "" << 0.7 << false << "(File too large)";
    }
    void temporaryFolder() {
        QFETCH(QString, folder);
        QFETCH(double, room);
        QFETCH(bool, atOnce);
        QFETCH(QString, says);
        const QString path = Convert("unpack.swf", {"-r", "1", "-z"}, noise_);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const quint32 length = qFromLittleEndian<quint32>(f.read(8).constData() + 4);
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(dir_.filePath(folder)));
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        if (room > 0) {
            // A file that outgrows the limit is refused with EFBIG, as one on a full disk is
            // with ENOSPC.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = before;
            limit.rlim_cur = rlim_t(length * room);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        QString said;
        bool opened = false;
        try {
            const SwfMovie m = ReadPath(path);
            opened = true;
            m.Finish();
        } catch (const SwfError& e) {
            said = QString::fromStdString(e.what());
        }
        setrlimit(RLIMIT_FSIZE, &before);
        qputenv("TMPDIR", tmpdir);
        QVERIFY2(said.startsWith("it cannot be unpacked into the temporary folder ") &&
                     said.contains(says),
                 qPrintable(said));
        QCOMPARE(opened, !atOnce);
    }

    // A crossfade: the next picture above the shown one, its alpha stepped up frame by frame,
    // then in its place; the last fades into the first.
    void crossfade() {
        const SwfMovie m = ReadPath(Convert("fade.swf", {"-r", "0.5", "--crossfade", "1"}));
        QList<double> alphas;
        for (size_t f = 0; f < 24; ++f) {
            const SwfDisplayList& l = *m.Frame(f).shown;
            if (l.size() == 2)
                alphas << l[1].colour.Alpha();
            QVERIFY(l[0].colour.Alpha() == 1.0);
        }
        QCOMPARE(alphas.size(), 12);
        QVERIFY(std::is_sorted(alphas.begin(), alphas.end()));
        QVERIFY(alphas.front() > 0 && alphas.front() < 0.1 && alphas.back() > 0.9);
        QCOMPARE(Bottom(m, 24), m.Shape(m.Frame(23).shown->at(1).character).picture);
        QCOMPARE(m.Frame(71).shown->size(), size_t(2)); // the last fading into the first
    }

    // Playing: a looping show starts again, one that stops holds its last picture.
    void playing() {
        const SwfMovie loop = ReadPath(Convert("loop.swf", {"-r", "2"}));
        SwfPlayhead p(loop);
        p.Start();
        for (int i = 0; i < 3; ++i)
            p.Tick();
        QCOMPARE(p.Frame(), size_t(0));
        QVERIFY(p.Playing());
        const SwfMovie stop = ReadPath(Convert("stop.swf", {"-r", "2", "--end", "stop"}));
        SwfPlayhead s(stop);
        s.Start();
        for (int i = 0; i < 5; ++i)
            s.Tick();
        QCOMPARE(s.Frame(), size_t(2));
        QVERIFY(!s.Playing());
    }

    // A show the viewer moves on: each picture waits; a click or Space goes on, Left back,
    // End to the last, Home to the first; a click outside the stage does nothing.
    void clickAdvance() {
        const SwfMovie m = ReadPath(Convert("click.swf", {"-r", "1", "--advance", "click"}));
        SwfPlayhead p(m);
        p.Start();
        p.Tick();
        QCOMPARE(p.Frame(), size_t(0));
        QVERIFY(!p.Playing());
        QVERIFY(p.Clickable());
        QVERIFY(!p.Click(-100, -100));
        QVERIFY(p.Click(100, 100));
        for (int i = 0; i < 3; ++i)
            p.Tick();
        QCOMPARE(Bottom(m, p.Frame()), Bottom(m, 1));
        QVERIFY(p.Answers(32));
        QVERIFY(p.Key(32));
        QCOMPARE(Bottom(m, p.Frame()), Bottom(m, 2));
        QVERIFY(p.Key(1));
        QCOMPARE(Bottom(m, p.Frame()), Bottom(m, 1));
        QVERIFY(p.Key(4));
        QCOMPARE(Bottom(m, p.Frame()), Bottom(m, 2));
        QVERIFY(p.Key(3));
        QCOMPARE(p.Frame(), size_t(0));
        QVERIFY(!p.Key('x'));
    }

    // The viewer's steps go a picture at a time, over the fades, round the ends.
    void stepping() {
        const SwfMovie m = ReadPath(Convert("steps.swf", {"-r", "0.5", "--crossfade", "1"}));
        SwfPlayhead p(m);
        p.Start();
        p.StepPicture(+1);
        QCOMPARE(p.Frame(), size_t(24));
        p.StepPicture(+1);
        QCOMPARE(p.Frame(), size_t(48));
        p.StepPicture(+1);
        QCOMPARE(p.Frame(), size_t(0));
        p.StepPicture(-1);
        QCOMPARE(p.Frame(), size_t(48));
        p.ShowFrame(30);
        p.StepPicture(-1);
        QCOMPARE(p.Frame(), size_t(0));
    }

    // Actions that jump in a ring end within the frame; the movie goes on afterwards.
    void actionRing() {
        SwfBuild b(10, 10, 2);
        b.Tag(12, QByteArray::fromHex("8102000100"
                                      "06"
                                      "00")); // goto 1, play
        b.ShowFrame();
        b.Tag(12, QByteArray::fromHex("8102000000"
                                      "06"
                                      "00")); // goto 0, play
        b.ShowFrame();
        b.End();
        const SwfMovie m = ReadBytes(b.Bytes());
        SwfPlayhead p(m);
        p.Start();
        p.Tick();
        QVERIFY(p.Frame() < 2);
    }

    // What cannot be shown is refused with a line that names it; a broken movie with one that
    // says what is wrong. Never a crash.
    void refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("unsupported");
        QTest::addColumn<QString>("says");
        const auto Movie = [](const std::function<void(SwfBuild&)>& tags, int frames = 1,
                              int w = 10, int h = 10) {
            SwfBuild b(w, h, frames);
            tags(b);
            b.End();
            return b.Bytes();
        };
        // One frame that holds one tag.
        const auto OneTag = [&](int code, const QByteArray& body) {
            return Movie([&](SwfBuild& b) {
                b.Tag(code, body);
                b.ShowFrame();
            });
        };
        const QByteArray good = Movie([](SwfBuild& b) { b.ShowFrame(); });
        // A rectangle 10 px square filled with picture 1.
        const QByteArray jpeg = [] {
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::red);
            QByteArray j;
            QBuffer buf(&j);
            img.save(&buf, "JPEG");
            return j;
        }();
        const auto Picture = [&](SwfBuild& b) { b.Tag(21, QByteArray("\x01\x00", 2) + jpeg); };
        QTest::addRow("empty file") << QByteArray() << false << "too short";
        QTest::addRow("not a movie") << QByteArray("GIF89a\0\0\0\0", 10) << false << "not a Flash";
        QTest::addRow("cut") << good.left(good.size() - 3) << false << "cut short";
        {
            QByteArray b = good;
            b[b.size() - 5] = 0x40; // the ShowFrame's length: past the end
            QTest::addRow("wrong tag length") << b << false << "cut short";
        }
        QTest::addRow("frames missing")
            << Movie([](SwfBuild& b) { b.ShowFrame(); }, 3) << false << "announces 3 frames";
        QTest::addRow("huge frame count")
            << Movie([](SwfBuild& b) { b.ShowFrame(); }, 65535) << false << "65535";
        QTest::addRow("huge stage") << Movie([](SwfBuild& b) { b.ShowFrame(); }, 1, 10000, 10000)
                                    << true << "a stage of 10000 x 10000";
        {
            SwfBuild b(30000 / 20, 30000 / 20, 1);
            QByteArray bytes = b.Bytes();
            QTest::addRow("no frames at all") << bytes << false << "cut short";
        }
        QTest::addRow("missing character") << OneTag(26, QByteArray::fromHex("02"
                                                                             "0100"
                                                                             "6300"))
                                           << false << "does not define";
        QTest::addRow("missing picture") << Movie([](SwfBuild& b) {
            // DefineShape 2 filled with picture 7, never defined.
            b.Tag(2, test::Body([](SwfBuild& s) {
                      s.U16(2);
                      s.Rect(0, 200, 0, 200);
                      s.U8(1);
                      s.U8(0x41);
                      s.U16(7);
                      s.Bits({{0, 1}, {0, 1}, {0, 5}});
                      s.U8(0);
                      s.Bits({{1, 4}, {0, 4}, {0, 1}, {0, 5}});
                  }));
            b.ShowFrame();
        }) << false << "does not define";
        QTest::addRow("damaged picture")
            << OneTag(21, QByteArray::fromHex("0100FFD8FFE000")) << false << "damaged JPEG";
        QTest::addRow("picture twice") << Movie([&](SwfBuild& b) {
            Picture(b);
            Picture(b);
            b.ShowFrame();
        }) << false << "defined twice";
        // A sound of its own (MP3, 44 kHz mono) started as it is, shaped or never defined.
        const QByteArray sound = QByteArray::fromHex("0500"
                                                     "2E"
                                                     "00000000"
                                                     "0000"
                                                     "FFFB");
        QTest::addRow("sound never defined")
            << OneTag(15, QByteArray::fromHex("050010")) << false << "does not define";
        QTest::addRow("sound with an envelope") << Movie([&](SwfBuild& b) {
            b.Tag(14, sound);
            b.Tag(15, QByteArray::fromHex("050018"
                                          "00"));
            b.ShowFrame();
        }) << true << "sound effects (event sounds)";
        QTest::addRow("sound a second time at once") << Movie([&](SwfBuild& b) {
            b.Tag(14, sound);
            b.Tag(15, QByteArray::fromHex("050000"));
            b.ShowFrame();
        }) << true << "sound effects (event sounds)";
        QTest::addRow("sound placed") << Movie([&](SwfBuild& b) {
            b.Tag(14, sound);
            b.Tag(26, QByteArray::fromHex("02"
                                          "0100"
                                          "0500"));
            b.ShowFrame();
        }) << false << "sound 5";
        QTest::addRow("LZMA") << QByteArray("ZWS\x0d\x20\0\0\0xxxxxxxxxx", 18) << true << "LZMA";
        {
            QByteArray c = good;
            c[0] = 'C';
            QTest::addRow("compressed garbage") << c << false << "damaged";
        }
        QTest::addRow("ActionScript 3")
            << OneTag(69, QByteArray::fromHex("08000000")) << true << "ActionScript 3";
        QTest::addRow("DoABC") << OneTag(82, "abc") << true << "ActionScript 3";
        QTest::addRow("AS2 code") << OneTag(12, QByteArray::fromHex("960300007800"
                                                                    "00"))
                                  << true << "ActionScript";
        QTest::addRow("text") << OneTag(37, "....") << true << "text";
        QTest::addRow("video") << OneTag(60, "....") << true << "video";
        QTest::addRow("PNG picture")
            << OneTag(21, QByteArray::fromHex("010089504E470D0A1A0A")) << true << "PNG";
        QTest::addRow("curves") << Movie([&](SwfBuild& b) {
            b.Tag(2, test::Body([](SwfBuild& s) {
                      s.U16(2);
                      s.Rect(0, 200, 0, 200);
                      s.U8(1);
                      s.U8(0x00);
                      s.U8(1), s.U8(2), s.U8(3);
                      s.U8(0);
                      // fill 1, then one curved edge.
                      s.Bits({{1, 4},
                              {0, 4},
                              {0, 1},
                              {0x04, 5},
                              {1, 1},
                              {1, 1},
                              {0, 1},
                              {0, 4},
                              {1, 2},
                              {1, 2},
                              {1, 2},
                              {1, 2},
                              {0, 6}});
                  }));
            b.ShowFrame();
        }) << true << "vector art";
    }
    void refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unsupported);
        QFETCH(QString, says);
        try {
            ReadBytes(bytes);
            QFAIL("read without complaint");
        } catch (const SwfError& e) {
            QVERIFY2(QString::fromStdString(e.what()).contains(says), e.what());
            QCOMPARE(e.kind() == SwfError::Kind::Unsupported, unsupported);
        }
    }

    // Every cut of a real movie is refused or read, never more.
    void everyCut() {
        QFile f(Convert("cuts.swf", {"-r", "1", "--advance", "click", "--crossfade", "0.2"}));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        QVERIFY(!whole.isEmpty());
        ReadBytes(whole);
        int refused = 0;
        for (int n = 0; n < whole.size(); n += 7) {
            try {
                ReadBytes(whole.left(n));
            } catch (const SwfError&) {
                ++refused;
            }
        }
        QCOMPARE(refused, (whole.size() + 6) / 7);
    }
};

QTEST_GUILESS_MAIN(TestSwfMovie)
#include "tst_swfmovie.moc"
