// The converter end to end: the movies it writes are read back by this test's own reader and
// by ffmpeg, and must show every source image, upright, at its size, in order.

#include "MovieKit.h"
#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <turbojpeg.h>

using namespace movie;

namespace {

constexpr int kTwips = 20;

// What a grayscale JPEG of the picture shows.
Image Gray(const Image& img) {
    Image g = img;
    for (qsizetype i = 0; i + 2 < g.rgb.size(); i += 3) {
        const auto* q = reinterpret_cast<const unsigned char*>(img.rgb.constData() + i);
        const char y = char(std::lround(0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2]));
        g.rgb[i] = g.rgb[i + 1] = g.rgb[i + 2] = y;
    }
    return g;
}

// The sampling factors of a JPEG's frame header, "HxV-HxV-HxV" by component; empty when none.
QString Sampling(const QByteArray& jpeg) {
    const auto* d = reinterpret_cast<const unsigned char*>(jpeg.constData());
    qsizetype i = 2;
    while (i + 4 <= jpeg.size() && d[i] == 0xFF) {
        const int m = d[i + 1], len = d[i + 2] << 8 | d[i + 3];
        if (m == 0xDA || m == 0xD9)
            break;
        if (m >= 0xC0 && m <= 0xC2 && i + 2 + len <= jpeg.size() && len >= 8) {
            QStringList parts;
            for (int c = 0; c < d[i + 9] && 9 + 3 * c < len; ++c) {
                const int f = d[i + 11 + 3 * c];
                parts << QStringLiteral("%1x%2").arg(f >> 4).arg(f & 15);
            }
            return parts.join('-');
        }
        i += 2 + len;
    }
    return {};
}

// The picture libjpeg-turbo decodes from a JPEG of any chroma layout (ffmpeg does not read every
// layout, nor does TurboJPEG's header reading name each).
Image DecodeAnyLayout(const QByteArray& jpeg) {
    const JpegInfo info = ReadJpegInfo(jpeg);
    QByteArray rgb(qsizetype(info.w) * info.h * 3, '\0');
    tjhandle tj = tjInitDecompress();
    const bool ok =
        info.ok && tjDecompress2(tj, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                 static_cast<unsigned long>(jpeg.size()),
                                 reinterpret_cast<unsigned char*>(rgb.data()), info.w, 0, info.h,
                                 TJPF_RGB, TJFLAG_ACCURATEDCT) == 0;
    tjDestroy(tj);
    return ok ? Image{info.w, info.h, rgb} : Image{};
}

QString Bytes(const Run& r) {
    return QStringLiteral("exit %1, stderr: %2").arg(r.exitCode).arg(QString::fromUtf8(r.err));
}

} // namespace

class TestMovie : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;

    QString path(const QString& name) const { return tmp_.filePath(name); }
    QString writeJpeg(const QString& name, const QByteArray& data) {
        const QString p = path(name);
        WriteAll(p, data);
        return p;
    }
    QString makeJpeg(const QString& name, const Image& img, Kind kind = Kind::Baseline,
                     int quality = 90) {
        return writeJpeg(name, EncodeJpeg(img, kind, quality));
    }
    // Runs the converter, which must succeed, and reads its movie.
    Movie convert(const QStringList& args, const QString& out, Run* run = nullptr) {
        QFile::remove(out);
        const Run r = RunConverter(args);
        if (run)
            *run = r;
        if (r.exitCode != 0) {
            Movie m;
            m.error = QStringLiteral("converter failed: ") + Bytes(r);
            return m;
        }
        return ReadMovie(ReadAll(out));
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        if (qEnvironmentVariableIsSet("VM_KEEP_MOVIES")) {
            // For playing the movies by hand (tests/manual/jpeg2swf_ruffle.sh).
            tmp_.setAutoRemove(false);
            qInfo("movies kept in %s", qPrintable(tmp_.path()));
        }
        QVERIFY2(QFileInfo(vm::test::Jpeg2SwfPath()).isExecutable(), "converter not built");
        QVERIFY2(HaveFfmpeg(), "ffmpeg and ffprobe are needed to read the movies back");
    }

    void manyToOneShowsEveryImageInOrder() {
        QStringList inputs;
        std::vector<QByteArray> sources;
        for (int i = 0; i < 3; ++i) {
            inputs << makeJpeg(QStringLiteral("seq%1.jpg").arg(i), Pattern(64, 48, i));
            sources.push_back(ReadAll(inputs.last()));
        }
        const QString out = path("seq.swf");
        Run run;
        const Movie m =
            convert(QStringList{"-r", "2"} + inputs + QStringList{"-o", out}, out, &run);
        std::vector<ShownImage> shown;
        VERIFY_SOUND_MOVIE(m, 3, &shown);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(m.signature, QByteArray("FWS"));
        QCOMPARE(m.stageW, 64 * kTwips);
        QCOMPARE(m.stageH, 48 * kTwips);
        QCOMPARE(m.background, 0xFFFFFFu);
        // Order and data: the i-th placement shows the i-th file, byte for byte.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(m.bitmaps.at(shown[i].bitmapId), sources[i]);
            QCOMPARE(shown[i].x0, 0.0);
            QCOMPARE(shown[i].y0, 0.0);
            QCOMPARE(shown[i].x1, 64.0 * kTwips);
            QCOMPARE(shown[i].y1, 48.0 * kTwips);
        }
        // Half a second per image.
        const int k = FramesPerImage(m);
        QVERIFY(std::abs(k * 256.0 / m.rate - 0.5) <= 0.5 * 0.005);

        // ffprobe: same rate, the images in frames 0, k, 2k (or all defined up front).
        const Probe pr = FfprobeMovie(out);
        QVERIFY2(pr.ok, qPrintable(pr.error));
        QCOMPARE(qint64(pr.rateNum) * 256, qint64(m.rate) * pr.rateDen);
        QCOMPARE(int(pr.pts.size()), 3);
        // ffmpeg: three images equal to the sources.
        std::vector<QByteArray> raw;
        const std::vector<Image> frames = FfmpegImages(out, tmp_.path(), &raw);
        QCOMPARE(int(frames.size()), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(raw[i], sources[i]);
            const Image src = FfmpegDecode(inputs[i]);
            QCOMPARE(frames[i].w, 64);
            QCOMPARE(frames[i].h, 48);
            QVERIFY(Psnr(frames[i], src) > 60);
            QVERIFY(Psnr(frames[i], Pattern(64, 48, i)) > 30);
        }
        // Not the same picture three times.
        QVERIFY(Psnr(frames[0], frames[1]) < 40);
    }

    void mixedSizesAreCentredOnTheLargestStage() {
        const QList<QSize> sizes{{64, 48}, {32, 32}, {80, 20}, {33, 17}, {7, 47}};
        QStringList inputs;
        for (int i = 0; i < sizes.size(); ++i)
            inputs << makeJpeg(QStringLiteral("mix%1.jpg").arg(i),
                               Pattern(sizes[i].width(), sizes[i].height(), i));
        const QString out = path("mix.swf");
        const Movie m =
            convert(QStringList{"-r", "1"} + inputs + QStringList{"-o", out, "-b", "000000"}, out);
        std::vector<ShownImage> shown;
        VERIFY_SOUND_MOVIE(m, int(sizes.size()), &shown);
        QCOMPARE(m.stageW, 80 * kTwips);
        QCOMPARE(m.stageH, 48 * kTwips);
        QCOMPARE(m.background, 0x000000u);
        for (int i = 0; i < sizes.size(); ++i) {
            const ShownImage& s = shown[i];
            const int w = sizes[i].width(), h = sizes[i].height();
            QCOMPARE(s.bw, w);
            QCOMPARE(s.bh, h);
            // One stage pixel per image pixel, on whole pixels, centred to within half a pixel.
            QCOMPARE(s.x1 - s.x0, double(w * kTwips));
            QCOMPARE(s.y1 - s.y0, double(h * kTwips));
            QVERIFY2(
                std::fmod(s.x0, kTwips) == 0 && std::fmod(s.y0, kTwips) == 0,
                qPrintable(QStringLiteral("image %1 at %2,%3 twips").arg(i).arg(s.x0).arg(s.y0)));
            QVERIFY(std::abs(s.x0 / kTwips - (80 - w) / 2.0) <= 0.5);
            QVERIFY(std::abs(s.y0 / kTwips - (48 - h) / 2.0) <= 0.5);
        }
        const std::vector<Image> frames = FfmpegImages(out, tmp_.path());
        QCOMPARE(int(frames.size()), int(sizes.size()));
        for (int i = 0; i < sizes.size(); ++i) {
            QCOMPARE(frames[i].w, sizes[i].width());
            QCOMPARE(frames[i].h, sizes[i].height());
            QVERIFY(Psnr(frames[i], FfmpegDecode(inputs[i])) > 60);
        }
    }

    void everyJpegKindBecomesAPlayerSafeImage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sameBytes");
        QTest::addColumn<double>("minPsnr"); // against the picture the source shows
        QTest::newRow("baseline 4:2:0") << int(Kind::Baseline) << true << 30.0;
        QTest::newRow("baseline 4:4:4") << int(Kind::Baseline444) << true << 30.0;
        QTest::newRow("grayscale") << int(Kind::Gray) << true << 30.0;
        QTest::newRow("restart markers") << int(Kind::Restarts) << true << 30.0;
        QTest::newRow("progressive") << int(Kind::Progressive) << false << 30.0;
        QTest::newRow("arithmetic") << int(Kind::Arithmetic) << false << 30.0;
        QTest::newRow("arithmetic grayscale") << int(Kind::ArithmeticGray) << false << 30.0;
        QTest::newRow("arithmetic, restart markers")
            << int(Kind::ArithmeticRestarts) << false << 30.0;
        QTest::newRow("arithmetic progressive")
            << int(Kind::ArithmeticProgressive) << false << 30.0;
        QTest::newRow("arithmetic, recoded from baseline")
            << int(Kind::ArithmeticRecoded) << false << 30.0;
        QTest::newRow("cmyk") << int(Kind::Cmyk) << false << 30.0;
        QTest::newRow("ycck") << int(Kind::Ycck) << false << 30.0;
    }
    void everyJpegKindBecomesAPlayerSafeImage() {
        QFETCH(int, kind);
        QFETCH(bool, sameBytes);
        QFETCH(double, minPsnr);
        const Kind k = static_cast<Kind>(kind);
        const Image pic = Pattern(96, 64, 3);
        const QByteArray data = EncodeJpeg(pic, k, 92);
        QVERIFY(!data.isEmpty());
        QVERIFY(DecodesCleanly(data));
        const QString in = writeJpeg(QStringLiteral("kind%1.jpg").arg(kind), data);
        const QString out = path(QStringLiteral("kind%1.swf").arg(kind));
        QFile::remove(out);
        const Run r = RunConverter({in, "-o", out});
        QVERIFY2(r.exitCode == 0, qPrintable(Bytes(r)));
        const Movie m = ReadMovie(ReadAll(out));
        std::vector<ShownImage> shown;
        VERIFY_SOUND_MOVIE(m, 1, &shown);
        QCOMPARE(m.frameCount, 1);
        QCOMPARE(m.stageW, 96 * kTwips);
        QCOMPARE(m.stageH, 64 * kTwips);
        const QByteArray& stored = m.bitmaps.at(shown[0].bitmapId);
        if (sameBytes)
            QCOMPARE(stored, data);
        const JpegInfo info = ReadJpegInfo(stored);
        QCOMPARE(info.w, 96);
        QCOMPARE(info.h, 64);
        const bool gray = k == Kind::Gray || k == Kind::ArithmeticGray;
        QCOMPARE(info.components, gray ? 1 : 3);

        const std::vector<Image> frames = FfmpegImages(out, tmp_.path());
        QCOMPARE(int(frames.size()), 1);
        const double psnr = Psnr(frames[0], gray ? Gray(pic) : pic);
        QVERIFY2(psnr >= minPsnr, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
        if (sameBytes)
            QVERIFY(Psnr(frames[0], FfmpegDecode(in)) > 60);
        if (k == Kind::Progressive) {
            // Transcoded without loss: the same pixels as the source itself decodes to.
            const double same = Psnr(frames[0], FfmpegDecode(in));
            QVERIFY2(same > 50, qPrintable(QStringLiteral("PSNR %1 dB").arg(same)));
        }
        if (k != Kind::Cmyk && k != Kind::Ycck) {
            // Passed through or transcoded without loss: one decoder gives the very pixels of
            // the source (ffmpeg reads no arithmetic coding to compare with).
            const Image source = DecodeAnyLayout(data);
            QVERIFY(source.valid());
            QCOMPARE(Psnr(DecodeAnyLayout(stored), source), 999.0);
        }
    }

    // Chroma layouts some decoders refuse (ffmpeg: "not yet implemented") or show garbled are
    // re-encoded to a common one; the common ones pass through byte for byte. The fixtures are
    // cjpeg -sample files named after their factors (Y-Cb-Cr).
    void chromaLayouts_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("reencoded");
        for (const char* f :
             {"1x3-1x1-1x1", "1x3-1x1-1x1-progressive", "1x1-2x2-1x1", "1x1-2x2-2x2", "2x1-1x2-1x1",
              "1x2-2x1-1x1", "2x2-2x1-1x2", "1x1-2x1-2x1"})
            QTest::newRow(f) << QString::fromLatin1(f) << true;
        for (const char* f :
             {"1x1-1x1-1x1", "2x1-1x1-1x1", "1x2-1x1-1x1", "2x2-1x1-1x1", "4x1-1x1-1x1"})
            QTest::newRow(f) << QString::fromLatin1(f) << false;
    }
    void chromaLayouts() {
        QFETCH(QString, file);
        QFETCH(bool, reencoded);
        const QString in =
            vm::test::SourceFolder() + "/tests/jpeg2swf/fixtures/sampling/" + file + ".jpg";
        const QByteArray source = ReadAll(in);
        QVERIFY(!source.isEmpty());
        const Image picture = DecodeAnyLayout(source);
        QVERIFY(picture.valid());
        const QString out = path("layout " + file + ".swf");
        Run run;
        const Movie m = convert({"-r", "1", in, in, "-o", out}, out, &run);
        std::vector<ShownImage> shown;
        VERIFY_SOUND_MOVIE(m, 2, &shown);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        VERIFY_FFMPEG_DECODES(out);
        const QByteArray& stored = m.bitmaps.at(shown[0].bitmapId);
        if (!reencoded) {
            QCOMPARE(stored, source);
            return;
        }
        const QStringList common{"1x1-1x1-1x1", "2x2-1x1-1x1"};
        QVERIFY2(common.contains(Sampling(stored)), qPrintable(Sampling(stored)));
        QCOMPARE(ReadJpegInfo(stored).sof, 0xC0);
        const std::vector<Image> frames = FfmpegImages(out, tmp_.path());
        QCOMPARE(int(frames.size()), 2);
        const double psnr = Psnr(frames[0], picture);
        QVERIFY2(psnr > 35, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
        // --check passes what a conversion takes.
        const Run check = RunConverter({"--check", in});
        QCOMPARE(check.exitCode, 0);
    }

    void exifOrientationIsApplied_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size"); // upright
        QTest::addColumn<int>("kind");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d", o) << o << QSize(96, 64) << int(Kind::Baseline);
        // Sizes that are not whole MCUs must keep every pixel row and column.
        QTest::newRow("orientation 6, 75x100") << 6 << QSize(75, 100) << int(Kind::Baseline);
        QTest::newRow("orientation 3, 101x77") << 3 << QSize(101, 77) << int(Kind::Baseline);
        QTest::newRow("orientation 7, 50x31") << 7 << QSize(50, 31) << int(Kind::Baseline);
        // Turned images of the other kinds.
        QTest::newRow("progressive, orientation 6") << 6 << QSize(96, 64) << int(Kind::Progressive);
        QTest::newRow("grayscale, orientation 5") << 5 << QSize(96, 64) << int(Kind::Gray);
        QTest::newRow("cmyk, orientation 8") << 8 << QSize(96, 64) << int(Kind::Cmyk);
        QTest::newRow("ycck, orientation 3") << 3 << QSize(90, 60) << int(Kind::Ycck);
    }
    void exifOrientationIsApplied() {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(int, kind);
        const Kind k = static_cast<Kind>(kind);
        const bool cmyk = k == Kind::Cmyk || k == Kind::Ycck;
        const Image upright = Pattern(size.width(), size.height(), 1);
        const Image stored = Unorient(upright, orientation);
        const QByteArray data = WithExifOrientation(EncodeJpeg(stored, k, 95), orientation);
        QVERIFY(DecodesCleanly(data));
        const QString in = writeJpeg(QStringLiteral("exif%1.jpg").arg(orientation), data);
        const QString out = path(QStringLiteral("exif%1.swf").arg(orientation));
        const Movie m = convert({in, "-o", out}, out);
        std::vector<ShownImage> shown;
        VERIFY_SOUND_MOVIE(m, 1, &shown);
        QCOMPARE(m.stageW, size.width() * kTwips);
        QCOMPARE(m.stageH, size.height() * kTwips);
        QCOMPARE(shown[0].bw, size.width());
        QCOMPARE(shown[0].bh, size.height());

        const std::vector<Image> frames = FfmpegImages(out, tmp_.path());
        QCOMPARE(int(frames.size()), 1);
        const Image expected = cmyk ? upright : Orient(FfmpegDecode(in), orientation);
        const double psnr = Psnr(frames[0], expected);
        if (psnr < 30)
            QFAIL(qPrintable(QStringLiteral("PSNR %1 dB against the upright picture, %2 dB "
                                            "against the stored one")
                                 .arg(psnr)
                                 .arg(Psnr(frames[0], FfmpegDecode(in)))));
    }

    void oversizedImagesAreScaledDownWithANote_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("scaled");
        QTest::newRow("8191 wide") << QSize(8191, 16) << false;
        QTest::newRow("8192 wide") << QSize(8192, 16) << true;
        QTest::newRow("9000 tall") << QSize(24, 9000) << true;
        QTest::newRow("16,777,215 pixels") << QSize(4095, 4097) << false;
        QTest::newRow("16,777,216 pixels") << QSize(4096, 4096) << true;
    }
    void oversizedImagesAreScaledDownWithANote() {
        QFETCH(QSize, size);
        QFETCH(bool, scaled);
        const QString in =
            makeJpeg("huge.jpg", Pattern(size.width(), size.height(), 2, false), Kind::Gray, 80);
        const QString out = path("huge.swf");
        Run run;
        const Movie m = convert({in, "-o", out}, out, &run);
        std::vector<ShownImage> shown;
        VERIFY_SOUND_MOVIE(m, 1, &shown);
        if (!scaled) {
            QVERIFY2(run.err.isEmpty(), run.err.constData());
            QCOMPARE(m.bitmaps.begin()->second, ReadAll(in));
            QCOMPARE(m.stageW, size.width() * kTwips);
            QCOMPARE(m.stageH, size.height() * kTwips);
            QFile::remove(in);
            QFile::remove(out);
            return;
        }
        // One note for the run; under -v one per image, naming it.
        QCOMPARE(run.errLines().size(), 1);
        QVERIFY2(run.errLines()[0].startsWith("jpeg2swf: note: 1 of 1 image"), run.err.constData());
        Run verbose;
        QCOMPARE(convert({"-v", in, "-o", out}, out, &verbose).error, QString());
        QVERIFY2(verbose.errLines().size() == 3 && verbose.errLines()[0].contains("note:") &&
                     verbose.errLines()[0].startsWith("jpeg2swf: [1/1] " + in + ": "),
                 verbose.err.constData());
        const int bw = shown[0].bw, bh = shown[0].bh;
        QVERIFY(bw <= 8191 && bh <= 8191);
        QVERIFY(qint64(bw) * bh <= 16777215);
        // Scaled, not cropped: the shape keeps and fills the stage.
        QVERIFY(std::abs(double(bw) / bh - size.width() / double(size.height())) <=
                double(bw) / bh * (1.0 / std::min(bw, bh) + 0.001));
        QCOMPARE(m.stageW, int(std::lround(shown[0].x1 - shown[0].x0)));
        QCOMPARE(m.stageH, int(std::lround(shown[0].y1 - shown[0].y0)));
        QVERIFY(bw >= 8000 || bh >= 8000 || qint64(bw) * bh >= 16000000); // not more than needed
        const std::vector<Image> frames = FfmpegImages(out, tmp_.path());
        QCOMPARE(int(frames.size()), 1);
        const Image ref = FfmpegDecodeScaled(in, frames[0].w, frames[0].h);
        const double psnr = Psnr(frames[0], ref);
        QVERIFY2(psnr >= 25, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
        QFile::remove(in);
        QFile::remove(out);
    }

    void stageSizeOptionsScaleLargerImagesDown() {
        const QString big = makeJpeg("big.jpg", Pattern(128, 128, 4));
        const QString small = makeJpeg("small.jpg", Pattern(32, 32, 5));
        const QString out = path("stage.swf");
        const Movie m = convert({"-W", "64", "-H", "48", "-r", "1", big, small, "-o", out}, out);
        std::vector<ShownImage> shown;
        VERIFY_SOUND_MOVIE(m, 2, &shown);
        QCOMPARE(m.stageW, 64 * kTwips);
        QCOMPARE(m.stageH, 48 * kTwips);
        // 128x128 fits as 48x48, centred.
        QVERIFY(std::abs((shown[0].x1 - shown[0].x0) - 48 * kTwips) <= kTwips);
        QVERIFY(std::abs((shown[0].y1 - shown[0].y0) - 48 * kTwips) <= kTwips);
        QVERIFY(std::abs(shown[0].x0 - 8 * kTwips) <= kTwips);
        QVERIFY(std::abs(shown[0].y0) <= kTwips);
        // 32x32 stays as it is, centred.
        QCOMPARE(shown[1].x1 - shown[1].x0, 32.0 * kTwips);
        QCOMPARE(shown[1].x0, 16.0 * kTwips);
        QCOMPARE(shown[1].y0, 8.0 * kTwips);
        const std::vector<Image> frames = FfmpegImages(out, tmp_.path());
        QCOMPARE(int(frames.size()), 2);
        const double psnr = Psnr(frames[0], FfmpegDecodeScaled(big, frames[0].w, frames[0].h));
        QVERIFY2(psnr >= 25, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
        QVERIFY(Psnr(frames[1], FfmpegDecode(small)) > 60);
    }

    // Each way of fitting the stage (64x48 here): where the picture is shown, the size its bitmap
    // is stored at (re-encoded only when shown smaller), and the part of the stage drawn.
    void fitToTheStage_data() {
        QTest::addColumn<QString>("fit");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QRect>("view");   // stage pixels
        QTest::addColumn<QSize>("stored"); // bitmap pixels
        QTest::addColumn<QRect>("drawn");  // the shape's bounds, stage pixels
        QTest::addColumn<bool>("passedThrough");
        QTest::addColumn<QRect>("part"); // of the source, stored when not passed through
        QTest::newRow("shrink, small") << "shrink" << QSize(32, 16) << QRect(16, 16, 32, 16)
                                       << QSize(32, 16) << QRect(16, 16, 32, 16) << true << QRect();
        QTest::newRow("shrink, large")
            << "shrink" << QSize(128, 128) << QRect(8, 0, 48, 48) << QSize(48, 48)
            << QRect(8, 0, 48, 48) << false << QRect(0, 0, 128, 128);
        QTest::newRow("contain, large")
            << "contain" << QSize(128, 128) << QRect(8, 0, 48, 48) << QSize(48, 48)
            << QRect(8, 0, 48, 48) << false << QRect(0, 0, 128, 128);
        QTest::newRow("contain, small") << "contain" << QSize(32, 16) << QRect(0, 8, 64, 32)
                                        << QSize(32, 16) << QRect(0, 8, 64, 32) << true << QRect();
        QTest::newRow("contain, as high as the stage")
            << "contain" << QSize(16, 48) << QRect(24, 0, 16, 48) << QSize(16, 48)
            << QRect(24, 0, 16, 48) << true << QRect();
        QTest::newRow("cover, large")
            << "cover" << QSize(128, 128) << QRect(0, 0, 64, 48) << QSize(64, 48)
            << QRect(0, 0, 64, 48) << false << QRect(0, 16, 128, 96);
        QTest::newRow("cover, small") << "cover" << QSize(32, 16) << QRect(-16, 0, 96, 48)
                                      << QSize(32, 16) << QRect(0, 0, 64, 48) << true << QRect();
        QTest::newRow("cover, tall") << "cover" << QSize(32, 96) << QRect(0, -72, 64, 192)
                                     << QSize(32, 96) << QRect(0, 0, 64, 48) << true << QRect();
    }
    void fitToTheStage() {
        QFETCH(QString, fit);
        QFETCH(QSize, source);
        QFETCH(QRect, view);
        QFETCH(QSize, stored);
        QFETCH(QRect, drawn);
        QFETCH(bool, passedThrough);
        QFETCH(QRect, part);
        const Image picture = Pattern(source.width(), source.height(), 11);
        const QString in = makeJpeg("fit.jpg", picture, Kind::Baseline444, 95);
        const QString out = path("fit.swf");
        const Movie m =
            convert({"--fit", fit, "-W", "64", "-H", "48", "-b", "102030", in, "-o", out}, out);
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        QCOMPARE(m.stageW, 64 * kTwips);
        QCOMPARE(m.stageH, 48 * kTwips);
        QCOMPARE(int(m.places.size()), 1);
        // The bitmap through the fill matrix: where the whole picture lies.
        const Shape& shape = m.shapes.at(m.places[0].charId);
        QCOMPARE(shape.fillType, 0x41); // clipped, smoothed
        QVERIFY(m.bitmaps.count(shape.bitmapId));
        const QByteArray bitmap = m.bitmaps.at(shape.bitmapId);
        const JpegInfo info = ReadJpegInfo(bitmap);
        QCOMPARE(QSize(info.w, info.h), stored);
        QCOMPARE(
            QRectF(shape.fill.tx, shape.fill.ty, info.w * shape.fill.sx, info.h * shape.fill.sy),
            QRectF(view.topLeft() * kTwips, view.size() * kTwips));
        // The shape: only the part on the stage.
        QCOMPARE(QRect(QPoint(shape.xmin, shape.ymin), QPoint(shape.xmax - 1, shape.ymax - 1)),
                 QRect(drawn.topLeft() * kTwips, drawn.size() * kTwips));
        QCOMPARE(QRect(QPoint(shape.exmin, shape.eymin), QPoint(shape.exmax - 1, shape.eymax - 1)),
                 QRect(drawn.topLeft() * kTwips, drawn.size() * kTwips));
        QCOMPARE(bitmap == ReadAll(in), passedThrough);
        if (!passedThrough) {
            // Stored at the size shown: the picture's part on the stage, scaled down.
            const QString partFile = makeJpeg(
                "fit-part.jpg", Crop(picture, part.x(), part.y(), part.width(), part.height()),
                Kind::Baseline444, 100);
            const double psnr = Psnr(DecodeAnyLayout(bitmap),
                                     FfmpegDecodeScaled(partFile, stored.width(), stored.height()));
            QVERIFY2(psnr >= 28, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
        }
        VERIFY_FFMPEG_DECODES(out);
    }

    void turnedImagesFitTheStageUpright() {
        // Stored 96x64, shown 64x96; on a 40x40 stage it fits as about 27x40.
        const Image upright = Pattern(64, 96, 14);
        const QString in =
            writeJpeg("turnfit.jpg",
                      WithExifOrientation(EncodeJpeg(Unorient(upright, 6), Kind::Baseline), 6));
        const QString out = path("turnfit.swf");
        const Movie m = convert({"-W", "40", "-H", "40", in, "-o", out}, out);
        std::vector<ShownImage> shown;
        VERIFY_SOUND_MOVIE(m, 1, &shown);
        QCOMPARE(m.stageW, 40 * kTwips);
        QCOMPARE(m.stageH, 40 * kTwips);
        QVERIFY(std::abs((shown[0].y1 - shown[0].y0) - 40 * kTwips) <= kTwips);
        QVERIFY(std::abs((shown[0].x1 - shown[0].x0) - 40.0 * 64 / 96 * kTwips) <= kTwips);
        QVERIFY(std::abs((shown[0].x0 + shown[0].x1) / 2 - 20 * kTwips) <= kTwips);
        const std::vector<Image> frames = FfmpegImages(out, tmp_.path());
        QCOMPARE(int(frames.size()), 1);
        const QString uprightFile = writeJpeg(
            "turnfit-upright.jpg", EncodeJpeg(Orient(FfmpegDecode(in), 6), Kind::Baseline444, 98));
        const double psnr =
            Psnr(frames[0], FfmpegDecodeScaled(uprightFile, frames[0].w, frames[0].h));
        QVERIFY2(psnr >= 25, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
    }

    void tinyImages_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("1x9") << QSize(1, 9);
        QTest::newRow("9x1") << QSize(9, 1);
        QTest::newRow("17x3") << QSize(17, 3);
    }
    void tinyImages() {
        QFETCH(QSize, size);
        const QString in = makeJpeg("tiny.jpg", Pattern(size.width(), size.height(), 15));
        const QString out = path("tiny.swf");
        const Movie m = convert({"-r", "3", in, in, "-o", out}, out);
        VERIFY_SOUND_MOVIE(m, 2);
        QCOMPARE(m.stageW, size.width() * kTwips);
        QCOMPARE(m.stageH, size.height() * kTwips);
        QCOMPARE(m.bitmaps.begin()->second, ReadAll(in));
    }

    void optionsShapeTheMovie() {
        // Large enough for ffmpeg, whose reader fails on compressed movies of a few KB.
        const QString a = makeJpeg("oa.jpg", Pattern(320, 240, 6), Kind::Baseline444, 98);
        const QString b = makeJpeg("ob.jpg", Pattern(320, 240, 7), Kind::Baseline444, 98);
        const QString out = path("opt.swf");

        // Compressed, coloured background, stops on the last frame.
        const Movie z =
            convert({"-z", "-b", "1A2b3C", "--no-loop", "-r", "4", a, b, "-o", out}, out);
        VERIFY_SOUND_MOVIE(z, 2);
        QCOMPARE(z.signature, QByteArray("CWS"));
        QVERIFY(QFileInfo(out).size() > 16384);
        QCOMPARE(z.background, 0x1A2B3Cu);
        QCOMPARE(z.fileAttributes & 0x08u, 0u); // ActionScript 1/2, so the stop action runs
        QVERIFY(!z.doActions.empty());
        QCOMPARE(z.doActionFrames.back(), z.frameCount - 1);
        QVERIFY(z.doActions.back().startsWith(QByteArray("\x07", 1)));
        const Probe pr = FfprobeMovie(out);
        QVERIFY2(pr.ok, qPrintable(pr.error));
        QCOMPARE(int(FfmpegImages(out, tmp_.path()).size()), 2);

        // The defaults: uncompressed, white, looping (no stop action anywhere).
        const Movie plain = convert({"-r", "4", a, b, "-o", out}, out);
        VERIFY_SOUND_MOVIE(plain, 2);
        QCOMPARE(plain.signature, QByteArray("FWS"));
        QCOMPARE(plain.background, 0xFFFFFFu);
        for (const QByteArray& act : plain.doActions)
            QVERIFY(!act.contains('\x07'));
        QCOMPARE(plain.frameCount, z.frameCount);
        QCOMPARE(plain.rate, z.rate);

        // -v: a line per image, naming it, in order.
        Run run;
        const Movie v = convert({"-v", "-r", "4", a, b, "-o", out}, out, &run);
        VERIFY_SOUND_MOVIE(v, 2);
        const QStringList lines = run.errLines();
        QCOMPARE(lines.filter(QFileInfo(a).fileName()).size(), 1);
        QCOMPARE(lines.filter(QFileInfo(b).fileName()).size(), 1);
        QVERIFY(lines.indexOf(lines.filter(QFileInfo(a).fileName())[0]) <
                lines.indexOf(lines.filter(QFileInfo(b).fileName())[0]));
    }

    void endOfTheShow_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("stops");
        QTest::newRow("default") << QStringList{} << false;
        QTest::newRow("--end loop") << QStringList{"--end", "loop"} << false;
        QTest::newRow("--end stop") << QStringList{"--end", "stop"} << true;
        QTest::newRow("--no-loop") << QStringList{"--no-loop"} << true;
        QTest::newRow("--no-loop --end stop") << QStringList{"--no-loop", "--end", "stop"} << true;
    }
    void endOfTheShow() {
        QFETCH(QStringList, options);
        QFETCH(bool, stops);
        const QString a = makeJpeg("ea.jpg", Pattern(64, 48, 1));
        const QString b = makeJpeg("eb.jpg", Pattern(64, 48, 2));
        const QString out = path("end.swf");
        const Movie m = convert(QStringList{"-r", "2", a, b, "-o", out} + options, out);
        VERIFY_SOUND_MOVIE(m, 2);
        const QByteArray stop("\x07\x00", 2);
        QCOMPARE(int(m.doActions.size()), stops ? 1 : 0);
        if (stops) {
            // One Stop action, in the last frame: the last image stays.
            QCOMPARE(m.doActions[0], stop);
            QCOMPARE(m.doActionFrames[0], m.frameCount - 1);
        }
        // Each way of asking for an ending writes the very same movie.
        const QString other = path("end-other.swf");
        const Movie same =
            convert({"-r", "2", a, b, "-o", other, stops ? "--no-loop" : "-v"}, other);
        QCOMPARE(ReadAll(out), ReadAll(other));
    }

    void qualityAppliesWhereImagesAreReencoded() {
        const QString in = makeJpeg("q.jpg", Pattern(96, 64, 8), Kind::Cmyk, 95);
        const QString out = path("q.swf");
        const Movie low = convert({"-q", "30", in, "-o", out}, out);
        VERIFY_SOUND_MOVIE(low, 1);
        const Movie high = convert({in, "-o", out}, out);
        VERIFY_SOUND_MOVIE(high, 1);
        const qsizetype lowSize = low.bitmaps.begin()->second.size();
        const qsizetype highSize = high.bitmaps.begin()->second.size();
        QVERIFY2(
            lowSize * 3 / 2 < highSize,
            qPrintable(
                QStringLiteral("-q 30: %1 bytes, default: %2 bytes").arg(lowSize).arg(highSize)));
        // A baseline image is not touched by -q.
        const QString base = makeJpeg("qb.jpg", Pattern(96, 64, 8));
        const Movie kept = convert({"-q", "30", base, "-o", out}, out);
        VERIFY_SOUND_MOVIE(kept, 1);
        QCOMPARE(kept.bitmaps.begin()->second, ReadAll(base));
    }

    void oneToOneMakesOneFrame() {
        const QString in = makeJpeg("single.jpg", Pattern(50, 40, 9));
        const QString out = path("single.swf");
        Run run;
        const Movie m = convert({in, "-o", out}, out, &run);
        VERIFY_SOUND_MOVIE(m, 1);
        QVERIFY(run.err.isEmpty());
        QCOMPARE(m.frameCount, 1);
        QCOMPARE(m.stageW, 50 * kTwips);
        QCOMPARE(m.stageH, 40 * kTwips);
        QCOMPARE(m.bitmaps.begin()->second, ReadAll(in));
        const Probe pr = FfprobeMovie(out);
        QVERIFY2(pr.ok, qPrintable(pr.error));
        QCOMPARE(int(pr.pts.size()), 1);
    }

    void argumentsMayComeInAnyOrder_data() {
        QTest::addColumn<QStringList>("args"); // A, B: inputs; OUT: the output
        QTest::addColumn<int>("images");
        QTest::newRow("as the program writes it")
            << QStringList{"-r", "2", "A", "B", "-o", "OUT"} << 2;
        QTest::newRow("output first") << QStringList{"-o", "OUT", "-r", "2", "A", "B"} << 2;
        QTest::newRow("options between inputs")
            << QStringList{"A", "-r", "2", "B", "-o", "OUT"} << 2;
        QTest::newRow("options last") << QStringList{"A", "B", "-o", "OUT", "-r", "2"} << 2;
        QTest::newRow("-- ends options")
            << QStringList{"-r", "2", "-o", "OUT", "--", "DASH", "B"} << 2;
        QTest::newRow("one to one, output first") << QStringList{"-o", "OUT", "A"} << 1;
        QTest::newRow("one to one, -- input") << QStringList{"-o", "OUT", "--", "DASH"} << 1;
    }
    void argumentsMayComeInAnyOrder() {
        QFETCH(QStringList, args);
        QFETCH(int, images);
        QDir(tmp_.path()).mkpath("args dir é");
        const QString dir = path("args dir é");
        const QString a = makeJpeg("args dir é/first ä.jpg", Pattern(20, 20, 10));
        const QString b = makeJpeg("args dir é/second.JPG", Pattern(20, 20, 11));
        const QString dash = makeJpeg("args dir é/-o.jpg", Pattern(20, 20, 12));
        const QString out = dir + "/out put.swf";
        QStringList real;
        QList<QString> expected;
        for (const QString& x : args)
            if (x == "A")
                real << a, expected << a;
            else if (x == "B")
                real << b, expected << b;
            else if (x == "DASH")
                real << "-o.jpg", expected << dash; // relative, from the working folder
            else if (x == "OUT")
                real << out;
            else
                real << x;
        QFile::remove(out);
        const Run r = RunConverter(real, dir);
        QVERIFY2(r.exitCode == 0, qPrintable(Bytes(r)));
        const Movie m = ReadMovie(ReadAll(out));
        std::vector<ShownImage> shown;
        VERIFY_SOUND_MOVIE(m, images, &shown);
        for (int i = 0; i < images; ++i)
            QCOMPARE(m.bitmaps.at(shown[i].bitmapId), ReadAll(expected[i]));
    }

    void scaledDownNoteIsOnePerRun() {
        const QString wide = makeJpeg("wide.jpg", Pattern(300, 40, 3));
        const QString out = path("notes.swf");
        Run run;
        const Movie m = convert({"-W", "100", "-r", "1", wide, wide, wide, "-o", out}, out, &run);
        VERIFY_SOUND_MOVIE(m, 3);
        QCOMPARE(run.errLines(), QStringList{"jpeg2swf: note: 3 of 3 image(s) larger than the "
                                             "stage scaled down to fit"});
    }

    // -v says what was done to each image: scaled up or down to fit or cover the stage, and
    // cropped to it.
    void verboseSaysHowAnImageMeetsTheStage_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("note"); // empty: none
        const QStringList stage{"-W", "200", "-H", "100"};
        QTest::newRow("cover, larger") << 400 << 300 << QStringList{"--fit", "cover"} + stage
                                       << "400x300 scaled down to 200x150 to cover the stage, "
                                          "cropped to 200x100";
        QTest::newRow("cover, smaller") << 100 << 40 << QStringList{"--fit", "cover"} + stage
                                        << "100x40 scaled up to 250x100 to cover the stage, "
                                           "cropped to 200x100";
        QTest::newRow("cover, same width") << 200 << 300 << QStringList{"--fit", "cover"} + stage
                                           << "200x300 cropped to 200x100 to cover the stage";
        QTest::newRow("contain, larger") << 400 << 300 << QStringList{"--fit", "contain"} + stage
                                         << "400x300 scaled down to 133x100 to fit the stage";
        QTest::newRow("contain, smaller") << 100 << 40 << QStringList{"--fit", "contain"} + stage
                                          << "100x40 scaled up to 200x80 to fit the stage";
        QTest::newRow("contain, the stage's size")
            << 200 << 100 << QStringList{"--fit", "contain"} + stage << QString();
        QTest::newRow("shrink, larger") << 400 << 300 << stage
                                        << "400x300 is larger than the stage; scaled down to "
                                           "133x100";
    }
    void verboseSaysHowAnImageMeetsTheStage() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QStringList, args);
        QFETCH(QString, note);
        const QString in = makeJpeg(QString("fit %1x%2.jpg").arg(w).arg(h), Pattern(w, h, 4));
        const QString out = path("fit note.swf");
        Run run;
        const Movie m = convert(args + QStringList{"-v", in, "-o", out}, out, &run);
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        const QStringList notes = run.errLines().filter("note:");
        if (note.isEmpty())
            QCOMPARE(notes, QStringList());
        else
            QCOMPARE(notes, QStringList{"jpeg2swf: [1/1] " + in + ": note: " + note});
    }

    void metadataStaysOutOfTheMovie_data() {
        QTest::addColumn<int>("orientation");
        QTest::newRow("upright, passed through") << 1;
        QTest::newRow("turned") << 6;
    }
    void metadataStaysOutOfTheMovie() {
        // A camera photo: EXIF with a GPS position, XMP, an ICC profile and a comment.
        QFETCH(int, orientation);
        const QByteArray plain = EncodeJpeg(Pattern(96, 64, 14), Kind::Baseline);
        QByteArray exif = WithExifOrientation(plain, orientation);
        auto segment = [](int marker, const QByteArray& body) {
            const int len = int(body.size()) + 2;
            return QByteArray("\xFF", 1) + char(marker) + char(len >> 8) + char(len & 0xFF) + body;
        };
        const QByteArray extra =
            segment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta GPSLatitude/>") +
            segment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(200, 'p')) +
            segment(0xED, "Photoshop 3.0\0GPS") + segment(0xFE, "taken at home");
        exif.insert(2, extra);
        const QString in = writeJpeg("camera.jpg", exif);
        const QString out = path("camera.swf");
        const Movie m = convert({in, "-o", out}, out);
        VERIFY_SOUND_MOVIE(m, 1);
        const QByteArray movieBytes = ReadAll(out);
        for (const char* word : {"Exif", "GPS", "xmpmeta", "ICC_PROFILE", "Photoshop", "taken at"})
            QVERIFY2(!movieBytes.contains(word), word);
        if (orientation == 1) {
            // The image data itself is passed through untouched.
            const QByteArray shown = m.bitmaps.begin()->second;
            QCOMPARE(shown.mid(ScanDataOffset(shown)), plain.mid(ScanDataOffset(plain)));
            QVERIFY(movieBytes.size() < exif.size());
        }
        VERIFY_FFMPEG_DECODES(out);
    }
};

QTEST_GUILESS_MAIN(TestMovie)
#include "tst_movie.moc"
