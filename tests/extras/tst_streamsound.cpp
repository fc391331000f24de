// The movie's stream sound: MP3 blocks spread over the frames read, decoded from any frame on,
// round the end as the movie loops; a movie with sound plays its pictures on time with no audio
// device.
#include "ScriptedDesktop.h"
#include "SwfBuild.h"
#include "TestEnv.h"
#include "extras/PlayerWindow.h"
#include "extras/StreamSound.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace vm;
using test::SwfBuild;

class TestStreamSound : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QList<QByteArray> mp3Frames_; // 1152 samples each, 44100 Hz, mono

    // A movie of `frames` frames at 12 a second, each with the MP3 frames due by its end.
    QByteArray Movie(int frames) const {
        SwfBuild b(20, 20, frames);
        // SoundStreamHead2: 44 kHz 16-bit mono, MP3; 3675 samples a frame; no latency.
        b.Tag(45, QByteArray::fromHex("0E"
                                      "2E"
                                      "5B0E"
                                      "0000"));
        qsizetype next = 0;
        for (int f = 0; f < frames; ++f) {
            QByteArray block;
            int samples = 0;
            while (next < mp3Frames_.size() && (next * 1152) < (f + 1) * 3675) {
                block += mp3Frames_[next++];
                samples += 1152;
            }
            b.Tag(19, test::Body([&](SwfBuild& s) {
                      s.U16(uint16_t(samples));
                      s.U16(0);
                      s.Raw(block);
                  }));
            b.ShowFrame();
        }
        b.End();
        return b.Bytes();
    }
    static double Loudness(const std::vector<int16_t>& s) {
        double sum = 0;
        for (int16_t v : s)
            sum += double(v) * v;
        return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
    }

private slots:
    void initTestCase() {
        test::UseTemporarySettings();
        // Two seconds of a 440 Hz tone (at an eighth of full scale: about 2900 RMS), as MP3
        // frames.
        const QString mp3 = dir_.filePath("tone.mp3");
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "1", "-c:a",
                           "libmp3lame", "-b:a", "64k", "-id3v2_version", "0", "-write_xing", "0",
                           "-f", "mp3", mp3});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        QFile f(mp3);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        static const int kKbps[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                    112, 128, 160, 192, 224, 256, 320};
        for (qsizetype at = 0; at + 4 <= all.size();) {
            const auto h = reinterpret_cast<const uint8_t*>(all.constData() + at);
            QVERIFY(h[0] == 0xFF && (h[1] & 0xFE) == 0xFA); // MPEG-1 layer III
            const int size = 144 * kKbps[h[2] >> 4] * 1000 / 44100 + ((h[2] >> 1) & 1);
            mp3Frames_ << all.mid(at, size);
            at += size;
        }
        QVERIFY(mp3Frames_.size() > 70);
    }

    // The blocks are read frame by frame; decoded from the start they give the whole tone, from
    // the middle the rest of it, and then the start again.
    void decodes() {
        const QByteArray bytes = Movie(24);
        const SwfMovie m = SwfMovie::Read(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        QVERIFY(m.HasSound());
        QCOMPARE(m.Sound().rate, 44100U);
        QVERIFY(!m.Sound().stereo);
        for (size_t f = 0; f < m.FrameCount(); ++f)
            QVERIFY(m.Frame(f).soundLength > 0);
        StreamSound s(m);
        std::vector<int16_t> tone(44100 * 2);
        const size_t got = s.Read(tone.data(), tone.size());
        QCOMPARE(got, tone.size());
        QVERIFY(Loudness({tone.begin() + 4410, tone.begin() + 44100}) > 1500);
        // From the middle: a second of tone, then it goes on from the start.
        s.StartAt(12);
        std::vector<int16_t> rest(44100 * 2);
        QCOMPARE(s.Read(rest.data(), rest.size()), rest.size());
        QVERIFY(Loudness({rest.begin() + 4410, rest.begin() + 40000}) > 1500);
    }

    // Damaged MP3 data gives what decodes, never a hang.
    void damaged() {
        QByteArray bytes = Movie(24);
        for (qsizetype i = 200; i < bytes.size(); i += 37)
            bytes[i] = char(bytes[i] ^ 0x5A);
        try {
            const SwfMovie m = SwfMovie::Read(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            StreamSound s(m);
            std::vector<int16_t> out(44100 * 3);
            QVERIFY(s.Read(out.data(), out.size()) <= out.size());
        } catch (const SwfError&) {
        }
    }

    // With no audio output the pictures keep their own time.
    void picturesWithoutAudio() {
        const QString path = test::WriteFile(dir_.filePath("sound.swf"), Movie(24));
        test::ScriptedDesktop d;
        auto movie = std::make_shared<const SwfMovie>(
            SwfMovie::ReadFile(QFile::encodeName(path).toStdString()));
        PlayerWindow w(movie, path, d);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        d.clock += 1.01;
        w.advance();
        QCOMPARE(w.playhead().Frame(), size_t(12));
        QVERIFY(!w.soundPlays());
    }
};

QTEST_MAIN(TestStreamSound)
#include "tst_streamsound.moc"
