// The movie's stream sound: MP3 blocks spread over the frames read, decoded from any frame on,
// round the end as the movie loops; a movie with sound plays its pictures on time with no audio
// device.
#include "ScriptedDesktop.h"
#include "SwfBuild.h"
#include "TestEnv.h"
#include "extras/PlayerWindow.h"
#include "extras/StreamSound.h"
#include "extras/SwfPlayhead.h"

#include <QFile>
#include <QImage>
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
    QStringList pictures_;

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
        // The same tone as a 48 kHz stereo WAV, and three pictures.
        p.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "2",
                           dir_.filePath("tone48.wav")});
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
        pictures_ = test::WriteRedGreenBlue(dir_.path(), {{160, 120}, {160, 120}, {160, 120}}, 90);
        QCOMPARE(pictures_.size(), 3);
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

    // Movies the converter makes with a sound track: an MP3 passed through, a 48 kHz WAV
    // converted; with crossfades, at the end looping or stopping, advanced by the clock and a
    // click or by a click alone (the track then a sound of its own, started in the first frame,
    // looping as the movie does). The sound decodes to the tone; with no audio output the
    // pictures go on just as the timeline alone does.
    void converterMovies_data() {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("ownSound"); // a sound of its own rather than a stream
        QTest::addColumn<int>("loops");
        QTest::addRow("mp3") << "tone.mp3" << QStringList{} << false << 0;
        QTest::addRow("wav 48 kHz") << "tone48.wav" << QStringList{} << false << 0;
        QTest::addRow("crossfade") << "tone.mp3" << QStringList{"--crossfade", "0.5"} << false << 0;
        QTest::addRow("end loop") << "tone.mp3" << QStringList{"--end", "loop"} << false << 0;
        QTest::addRow("end stop") << "tone48.wav" << QStringList{"--end", "stop"} << false << 0;
        QTest::addRow("advance both")
            << "tone.mp3" << QStringList{"--advance", "both"} << false << 0;
        QTest::addRow("advance click")
            << "tone.mp3" << QStringList{"--advance", "click"} << true << 65535;
        QTest::addRow("advance click, end stop")
            << "tone48.wav" << QStringList{"--advance", "click", "--end", "stop"} << true << 1;
    }
    void converterMovies() {
        QFETCH(QString, track);
        QFETCH(QStringList, options);
        QFETCH(bool, ownSound);
        QFETCH(int, loops);
        const QString path = dir_.filePath(QTest::currentDataTag() + QStringLiteral(".swf"));
        QProcess p;
        p.start(test::Jpeg2SwfPath(), QStringList{"-r", "1", "--audio", dir_.filePath(track)}
                                          << options << pictures_ << "-o" << path);
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const SwfMovie m = SwfMovie::ReadFile(QFile::encodeName(path).toStdString());
        QCOMPARE(m.HasSound(), !ownSound);
        std::unique_ptr<SoundSamples> sound;
        size_t trackSamples = 0;
        if (ownSound) {
            QCOMPARE(m.Frame(0).startSounds.size(), size_t(1));
            const SwfStartSound start = m.Frame(0).startSounds[0];
            QCOMPARE(int(start.loops), loops);
            for (size_t f = 1; f < m.FrameCount(); ++f)
                QVERIFY(m.Frame(f).startSounds.empty());
            trackSamples = m.EventSound(start.sound).samples;
            sound = std::make_unique<EventSound>(m, start.sound, start.loops);
        } else {
            sound = std::make_unique<StreamSound>(m);
        }
        const size_t second = size_t(sound->Rate() * sound->Channels());
        std::vector<int16_t> tone(second * 3);
        const size_t got = sound->Read(tone.data(), tone.size());
        QVERIFY(Loudness({tone.begin() + long(second / 10), tone.begin() + long(second)}) > 1500);
        if (ownSound) {
            // Two seconds of tone, then round again while it loops, or the end.
            QVERIFY(trackSamples >= size_t(sound->Rate()) * 2);
            if (loops > 1) {
                QCOMPARE(got, tone.size());
                QVERIFY(Loudness({tone.begin() + long(second * 2.2), tone.end()}) > 1500);
            } else {
                QVERIFY(got < tone.size());
                QVERIFY(got >= trackSamples * sound->Channels() - 1152 * 2);
            }
        }

        test::ScriptedDesktop d;
        auto shared = std::make_shared<const SwfMovie>(
            SwfMovie::ReadFile(QFile::encodeName(path).toStdString()));
        PlayerWindow w(shared, path, d);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SwfPlayhead alone(*shared);
        alone.Start();
        const double rate = shared->FrameRate();
        for (int i = 1; i <= 4 * int(rate); ++i) {
            d.clock = w.firstPaintAt() + i / rate + 0.001;
            w.advance();
            if (alone.Playing())
                alone.Tick();
            QCOMPARE(w.playhead().Frame(), alone.Frame());
        }
        QVERIFY(!w.soundPlays());
        QCOMPARE(d.boxes.size(), 0);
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
