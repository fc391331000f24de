// A sound track with the pictures: MP3 at a rate movies stream passes through unchanged, other
// sound files are converted; the sound plays in step with the frames, one block a frame, and ends
// with the show; a file that cannot be used is refused in one line and leaves nothing behind.

#include "MovieKit.h"
#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace movie;

namespace {

// What the movie's stream sound is made of, as read from its tags.
struct StreamSound {
    QString error;
    int rate = 0; // from SoundStreamHead2
    bool stereo = false;
    std::vector<int> blockFrames; // the frame of each block, in order
    qint64 samples = 0;           // SampleCount of all blocks
    QByteArray mp3;               // the MP3 frames of all blocks
};

// The sample rate of a sound format byte.
int RateOf(int format) {
    static const int rates[] = {5512, 11025, 22050, 44100};
    return rates[(format >> 2) & 3];
}

StreamSound ReadStreamSound(const Movie& m) {
    StreamSound s;
    bool head = false;
    for (const Tag& t : m.tags) {
        if (t.code == 45) {
            if (head || t.frame != 0 || t.body.size() != 6) {
                s.error = "SoundStreamHead2 misplaced or malformed";
                return s;
            }
            head = true;
            const int format = quint8(t.body[1]);
            if (format >> 4 != 2)
                s.error = "stream sound not MP3";
            s.rate = RateOf(format);
            s.stereo = format & 1;
        } else if (t.code == 19) {
            if (!head || t.body.size() < 4) {
                s.error = "SoundStreamBlock before the head or malformed";
                return s;
            }
            if (!s.blockFrames.empty() && s.blockFrames.back() >= t.frame) {
                s.error = QString("two blocks in frame %1").arg(t.frame);
                return s;
            }
            s.blockFrames.push_back(t.frame);
            s.samples += quint8(t.body[0]) | quint8(t.body[1]) << 8;
            s.mp3 += t.body.mid(4);
        }
    }
    if (!head)
        s.error = "no SoundStreamHead2";
    return s;
}

// The seconds of sound ffmpeg decodes from a file (resampled to 44100 Hz, one channel); -1 when
// it cannot.
double DecodedSeconds(const QString& file) {
    const Run r = RunTool("ffmpeg", {"-v", "error", "-i", file, "-vn", "-ac", "1", "-ar", "44100",
                                     "-f", "s16le", "-"});
    if (r.exitCode != 0 || !r.err.trimmed().isEmpty())
        return -1;
    return r.out.size() / 2 / 44100.0;
}

} // namespace

class TestMovieMusic : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QStringList images_;

    QString path(const QString& name) const { return tmp_.filePath(name); }

    // Makes a sound file of `seconds` seconds of a tone with ffmpeg; returns its path.
    QString makeSound(const QString& name, double seconds, int rate, int channels,
                      const QStringList& codec) {
        const QString p = path("sounds/" + name);
        const QString tone =
            QString("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds);
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", tone};
        args << "-ac" << QString::number(channels);
        args << codec << p;
        const Run r = RunTool("ffmpeg", args);
        return r.exitCode == 0 ? p : QString();
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        QVERIFY2(HaveFfmpeg(), "ffmpeg and ffprobe are needed to read the movies back");
        QVERIFY(QDir().mkpath(path("sounds")));
        for (int i = 0; i < 3; ++i) {
            images_ << path(QString("picture %1.jpg").arg(i + 1));
            QVERIFY(WriteAll(images_.last(), EncodeJpeg(Pattern(160, 120, i), Kind::Baseline)));
        }
        const QStringList mp3{"-c:a", "libmp3lame", "-b:a", "32k"};
        struct Made {
            const char* name;
            double seconds;
            int rate, channels;
            QStringList codec;
        };
        for (const Made& m : std::initializer_list<Made>{
                 {"44100 mono.mp3", 2, 44100, 1, mp3},
                 {"22050 stereo long.mp3", 5, 22050, 2, mp3},
                 {"11025 mono.mp3", 2, 11025, 1, {"-c:a", "libmp3lame", "-b:a", "16k"}},
                 {"48000 stereo.mp3", 2, 48000, 2, mp3},
                 {"32000 mono.mp3", 2, 32000, 1, mp3},
                 {"tagged.mp3", 2, 44100, 2, mp3 + QStringList{"-write_id3v1", "1"}},
                 {"48000 stereo.wav", 2, 48000, 2, {}},
                 {"8000 mono.wav", 2, 8000, 1, {}},
                 {"stereo.flac", 2, 44100, 2, {}},
                 {"stereo.ogg", 2, 48000, 2, {"-c:a", "libvorbis"}},
             })
            QVERIFY2(!makeSound(m.name, m.seconds, m.rate, m.channels, m.codec).isEmpty(), m.name);
        // An MP3 cut in the middle of a frame, and one cut before its first frame.
        const QByteArray whole = ReadAll(path("sounds/44100 mono.mp3"));
        QVERIFY(WriteAll(path("sounds/cut.mp3"), whole.left(whole.size() * 2 / 3 + 17)));
        QVERIFY(WriteAll(path("sounds/cut before a frame.mp3"), whole.left(200)));
    }

    void musicPlaysInStepWithThePictures_data() {
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QStringList>("args");    // besides the images and -o
        QTest::addColumn<double>("trackSeconds"); // as made
        QTest::addColumn<int>("rate");            // of the stream sound
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("passedThrough");
        const QStringList r1{"-r", "1"};
        QTest::newRow("MP3 44100 Hz, shorter than the show")
            << "44100 mono.mp3" << r1 << 2.0 << 44100 << 1 << true;
        QTest::newRow("MP3 22050 Hz, longer than the show")
            << "22050 stereo long.mp3" << r1 << 5.0 << 22050 << 2 << true;
        QTest::newRow("MP3 11025 Hz")
            << "11025 mono.mp3" << QStringList{"-r", "2"} << 2.0 << 11025 << 1 << true;
        QTest::newRow("MP3 with ID3v2, Xing and ID3v1")
            << "tagged.mp3" << r1 << 2.0 << 44100 << 2 << true;
        QTest::newRow("MP3 cut in a frame") << "cut.mp3" << r1 << 4.0 / 3 << 44100 << 1 << true;
        QTest::newRow("MP3 48000 Hz, converted")
            << "48000 stereo.mp3" << r1 << 2.0 << 44100 << 2 << false;
        QTest::newRow("MP3 32000 Hz, converted")
            << "32000 mono.mp3" << r1 << 2.0 << 44100 << 1 << false;
        QTest::newRow("WAV 48000 Hz, converted")
            << "48000 stereo.wav" << r1 << 2.0 << 44100 << 2 << false;
        QTest::newRow("WAV 8000 Hz mono, converted")
            << "8000 mono.wav" << r1 << 2.0 << 44100 << 1 << false;
        QTest::newRow("FLAC, converted") << "stereo.flac" << r1 << 2.0 << 44100 << 2 << false;
        QTest::newRow("Ogg Vorbis, converted") << "stereo.ogg" << r1 << 2.0 << 44100 << 2 << false;
        QTest::newRow("compressed movie")
            << "22050 stereo long.mp3" << QStringList{"-r", "1", "-z"} << 5.0 << 22050 << 2 << true;
        QTest::newRow("crossfade")
            << "22050 stereo long.mp3" << QStringList{"-r", "1", "--crossfade", "0.4"} << 5.0
            << 22050 << 2 << true;
        QTest::newRow("stop at the end")
            << "22050 stereo long.mp3" << QStringList{"-r", "1", "--end", "stop"} << 5.0 << 22050
            << 2 << true;
        QTest::newRow("advance both")
            << "22050 stereo long.mp3" << QStringList{"-r", "1", "--advance", "both"} << 5.0
            << 22050 << 2 << true;
        QTest::newRow("fit cover on a set stage")
            << "22050 stereo long.mp3"
            << QStringList{"-r", "1.5", "--fit", "cover", "-W", "320", "-H", "180"} << 5.0 << 22050
            << 2 << true;
        QTest::newRow("spread over the track")
            << "22050 stereo long.mp3" << QStringList{"--spread-over-audio"} << 5.0 << 22050 << 2
            << true;
        QTest::newRow("spread over a converted track")
            << "48000 stereo.wav" << QStringList{"--spread-over-audio"} << 2.0 << 44100 << 2
            << false;
    }
    void musicPlaysInStepWithThePictures() {
        QFETCH(QString, sound);
        QFETCH(QStringList, args);
        QFETCH(double, trackSeconds);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(bool, passedThrough);
        const QString out = path("movie with music.swf");
        QFile::remove(out);
        const QString soundPath = path("sounds/" + sound);
        const Run r = RunConverter(args + images_ + QStringList{"--audio", soundPath, "-o", out});
        QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), r.err.constData());
        const Movie m = ReadMovie(ReadAll(out));
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        // The slideshow's own rules (those of a plain show: one placement per image at depth 1).
        const bool plain =
            !args.contains("--crossfade") && !args.contains("--advance") && !args.contains("--fit");
        if (plain)
            VERIFY_SOUND_MOVIE(m, 3);
        VERIFY_FFMPEG_DECODES(out);

        // The stream sound as written: one block in each frame from the first while the track
        // lasts, none after.
        const StreamSound s = ReadStreamSound(m);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QCOMPARE(s.rate, rate);
        QCOMPARE(s.stereo, channels == 2);
        QVERIFY(!s.blockFrames.empty());
        for (size_t i = 0; i < s.blockFrames.size(); ++i)
            QCOMPARE(s.blockFrames[i], int(i));
        const double fps = m.rate / 256.0;
        const double show = m.frameCount / fps;
        const double heard = std::min(show, trackSeconds);
        QVERIFY2(std::abs(int(s.blockFrames.size()) - heard * fps) <= 1.5,
                 qPrintable(QString("%1 blocks for %2 s at %3 fps")
                                .arg(s.blockFrames.size())
                                .arg(heard)
                                .arg(fps)));
        if (passedThrough)
            QVERIFY2(ReadAll(soundPath).contains(s.mp3), "the MP3 frames were changed");
        if (args.contains("--spread-over-audio"))
            QVERIFY2(std::abs(show - trackSeconds) <= trackSeconds * 0.005 + 1 / fps,
                     qPrintable(QString("a show of %1 s over %2 s").arg(show).arg(trackSeconds)));

        // An independent reader: ffprobe finds the MP3 stream, ffmpeg decodes as much sound as
        // the show plays, within a frame.
        const Run probe =
            RunTool("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                "stream=codec_name,sample_rate,channels", "-of",
                                "default=noprint_wrappers=1", out});
        QCOMPARE(probe.exitCode, 0);
        QVERIFY2(probe.out.contains("codec_name=mp3") &&
                     probe.out.contains("sample_rate=" + QByteArray::number(rate)) &&
                     probe.out.contains("channels=" + QByteArray::number(channels)),
                 probe.out.constData());
        const double decoded = DecodedSeconds(out);
        QVERIFY2(std::abs(decoded - heard) <= 1 / fps,
                 qPrintable(QString("decoded %1 s, the show plays %2 s").arg(decoded).arg(heard)));
    }

    // A show the viewer moves on stops on every image; its music is an event sound started in
    // the first frame, the whole track, never started twice over itself, looping with the show.
    void clickAdvanceHasTheTrackAsAnEventSound_data() {
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("passedThrough");
        QTest::newRow("MP3, looping") << "22050 stereo long.mp3"
                                      << "loop" << 22050 << true;
        QTest::newRow("FLAC, once") << "stereo.flac"
                                    << "stop" << 44100 << false;
    }
    void clickAdvanceHasTheTrackAsAnEventSound() {
        QFETCH(QString, sound);
        QFETCH(QString, end);
        QFETCH(int, rate);
        QFETCH(bool, passedThrough);
        const QString out = path("click.swf");
        const QString soundPath = path("sounds/" + sound);
        const Run r = RunConverter(
            QStringList{"--advance", "click", "--end", end, "--audio", soundPath, "-o", out} +
            images_);
        QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), r.err.constData());
        const Movie m = ReadMovie(ReadAll(out));
        QVERIFY2(m.error.isEmpty(), qPrintable(m.error));
        VERIFY_FFMPEG_DECODES(out);
        int defined = 0, started = 0;
        QByteArray mp3;
        for (const Tag& t : m.tags) {
            QVERIFY2(t.code != 19 && t.code != 45, "a stream sound in a show that stops");
            if (t.code == 14) {
                QCOMPARE(t.frame, 0);
                QVERIFY(t.body.size() > 9);
                QCOMPARE(quint8(t.body[2]) >> 4, 2); // MP3
                QCOMPARE(RateOf(quint8(t.body[2])), rate);
                mp3 = t.body.mid(9);
                ++defined;
            } else if (t.code == 15) {
                QCOMPARE(t.frame, 0);
                QVERIFY(defined == 1 && t.body.size() >= 3);
                const int flags = quint8(t.body[2]);
                QVERIFY(flags & 0x10); // never a second copy over one that plays
                QCOMPARE(bool(flags & 0x04), end == "loop");
                ++started;
            }
        }
        QCOMPARE(defined, 1);
        QCOMPARE(started, 1);
        if (passedThrough)
            QVERIFY(ReadAll(soundPath).contains(mp3));
        const Run probe =
            RunTool("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                "stream=codec_name", "-of", "csv=p=0", out});
        QCOMPARE(probe.out.trimmed(), QByteArray("mp3"));
        // The whole track, however long the viewer looks.
        const double track = DecodedSeconds(soundPath);
        QVERIFY(std::abs(DecodedSeconds(out) - track) < 0.1);
    }

    // A show too long for 12 frames a second (16,000 frames at most) keeps its music in larger
    // blocks, at one frame a second or more.
    void aLongShowHasLargerBlocks() {
        const QString sound =
            makeSound("long.mp3", 1400, 11025, 1, {"-c:a", "libmp3lame", "-b:a", "8k"});
        QVERIFY(!sound.isEmpty());
        const QString out = path("long show.swf");
        const Run r =
            RunConverter(QStringList{"--spread-over-audio", "--audio", sound, "-o", out} + images_);
        QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), r.err.constData());
        const Movie m = ReadMovie(ReadAll(out));
        VERIFY_SOUND_MOVIE(m, 3);
        VERIFY_FFMPEG_DECODES(out);
        QVERIFY2(m.rate >= 256 && m.rate < 12 * 256, qPrintable(QString::number(m.rate / 256.0)));
        const StreamSound s = ReadStreamSound(m);
        QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
        QVERIFY(std::abs(int(s.blockFrames.size()) - m.frameCount) <= 1);
        const double show = m.frameCount / (m.rate / 256.0);
        QVERIFY2(std::abs(show - 1400) < 1400 * 0.005, qPrintable(QString::number(show)));
        QVERIFY(std::abs(s.samples / 11025.0 - show) < 1);
    }

    // One image without a rate stays as long as the track plays.
    void oneImageStaysForTheTrack() {
        const QString out = path("one image.swf");
        const Run r =
            RunConverter({images_[0], "--audio", path("sounds/22050 stereo long.mp3"), "-o", out});
        QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), r.err.constData());
        const Movie m = ReadMovie(ReadAll(out));
        VERIFY_SOUND_MOVIE(m, 1);
        const double show = m.frameCount / (m.rate / 256.0);
        QVERIFY2(std::abs(show - 5.0) < 0.1, qPrintable(QString::number(show)));
        QVERIFY(std::abs(DecodedSeconds(out) - 5.0) < 0.1);
    }

    // --skip-bad still leaves out a bad image, and the movie of the rest keeps its music.
    void skipBadKeepsTheMusic() {
        const QString bad = path("bad.jpg");
        QVERIFY(WriteAll(bad, "not a picture"));
        const QString out = path("skip bad.swf");
        const Run r = RunConverter({"--skip-bad", "-r", "1", images_[0], bad, images_[1], "--audio",
                                    path("sounds/22050 stereo long.mp3"), "-o", out});
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.errLines().size(), 1);
        const Movie m = ReadMovie(ReadAll(out));
        VERIFY_SOUND_MOVIE(m, 2);
        VERIFY_FFMPEG_DECODES(out);
        QVERIFY(std::abs(DecodedSeconds(out) - 2.0) <= 256.0 / m.rate); // within a frame
    }

    void soundsThatCannotBeUsedAreRefused_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("names"); // the line names what is accepted
        QTest::newRow("text") << "text" << true;
        QTest::newRow("random bytes") << "random bytes" << true;
        QTest::newRow("empty") << "empty" << true;
        QTest::newRow("a picture") << "a picture" << true;
        QTest::newRow("MP3 cut before its first frame") << "cut before a frame.mp3" << true;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("folder") << "folder" << false;
    }
    void soundsThatCannotBeUsedAreRefused() {
        QFETCH(QString, what);
        QFETCH(bool, names);
        QString sound = path("sounds/" + what);
        if (what == "text") {
            QVERIFY(WriteAll(sound, "This is not a sound.\n"));
        } else if (what == "random bytes") {
            QByteArray b;
            for (quint32 x = 7, i = 0; i < 20000; ++i, x = x * 1664525u + 1013904223u)
                b += char(x >> 24);
            QVERIFY(WriteAll(sound, b));
        } else if (what == "empty") {
            QVERIFY(WriteAll(sound, ""));
        } else if (what == "a picture") {
            sound = images_[0];
        } else if (what == "folder") {
            QVERIFY(QDir().mkpath(sound));
        }
        const QString dir = path("refused " + what);
        QVERIFY(QDir().mkpath(dir));
        const QString out = dir + "/movie.swf";
        for (const QStringList& mode :
             {QStringList{"-r", "1", images_[0], images_[1], "-o", out},
              QStringList{images_[0], "-o", out}, QStringList{"--check", images_[0]}}) {
            const Run r = RunConverter(mode + QStringList{"--audio", sound});
            QCOMPARE(r.exitCode, 1);
            const QStringList lines = r.errLines();
            QVERIFY2(lines.size() == 1 && lines[0].startsWith("jpeg2swf: " + sound + ": "),
                     r.err.constData());
            if (names)
                QVERIFY2(lines[0].contains("MP3, WAV, FLAC and Ogg"), r.err.constData());
            QCOMPARE(Listing(dir), QStringList());
        }
        // An older movie of that name stays as it was.
        QVERIFY(WriteAll(out, "an older movie"));
        QCOMPARE(RunConverter({"-r", "1", images_[0], "--audio", sound, "-o", out}).exitCode, 1);
        QCOMPARE(ReadAll(out), QByteArray("an older movie"));
        QCOMPARE(Listing(dir), QStringList{"movie.swf"});
    }
};

QTEST_GUILESS_MAIN(TestMovieMusic)
#include "tst_movie_music.moc"
