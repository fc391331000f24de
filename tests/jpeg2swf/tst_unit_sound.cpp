// The sound track's MP3 frames found in a file's bytes, and the blocks that stream them with
// the movie's frames.
#include "ByteWriter.h"
#include "Mp3Frames.h"
#include "SoundTrack.h"

#include <QTest>

#include <cstring>
#include <string>

using namespace j2s;

Q_DECLARE_METATYPE(std::vector<uint8_t>)

namespace {

using Bytes = std::vector<uint8_t>;

// A layer III frame: MPEG-1 at 44100 Hz and 128 kbit/s (417 bytes), MPEG-2 at 22050 Hz and
// 64 kbit/s (208 bytes), MPEG-2.5 at 11025 Hz and 32 kbit/s (208 bytes) or MPEG-1 at 48000 Hz
// and 128 kbit/s (384 bytes); the body `fill` (never 0xFF, so no sync pattern in it).
Bytes Frame(uint32_t rate, bool mono = false, uint8_t fill = 0x11) {
    uint8_t b1 = 0xFB, b2 = 0x90; // MPEG-1, layer III, no CRC; 128 kbit/s, 44100 Hz
    uint32_t size = 417;
    if (rate == 22050 || rate == 11025) {
        b1 = rate == 22050 ? 0xF3 : 0xE3;
        b2 = rate == 22050 ? 0x80 : 0x40; // 64 kbit/s at 22050 Hz, 32 kbit/s at 11025 Hz
        size = 208;
    } else if (rate == 48000) {
        b2 = 0x94;
        size = 384;
    }
    Bytes f(size, fill);
    f[0] = 0xFF;
    f[1] = b1;
    f[2] = b2;
    f[3] = mono ? 0xC0 : 0x00;
    return f;
}

Bytes Text(const char* s) {
    return Bytes(s, s + std::strlen(s));
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Frames(int n, uint32_t rate, bool mono = false) {
    Bytes all;
    for (int i = 0; i < n; ++i) {
        const Bytes f = Frame(rate, mono, uint8_t(0x10 + i % 64));
        all.insert(all.end(), f.begin(), f.end());
    }
    return all;
}

// An ID3v2 tag with `size` bytes of body.
Bytes Id3v2(uint32_t size) {
    Bytes t = Join({Text("ID3"), Bytes{4, 0, 0}});
    for (int shift : {21, 14, 7, 0})
        t.push_back(uint8_t((size >> shift) & 0x7F));
    t.resize(t.size() + size, 0);
    return t;
}

// A Xing header frame: the frame's side information, then "Xing".
Bytes XingFrame() {
    Bytes f = Frame(44100, false, 0);
    std::memcpy(&f[4 + 32], "Xing", 4);
    return f;
}

Bytes Id3v1() {
    Bytes t = Text("TAG");
    t.resize(128, 0x20);
    return t;
}

// An APE tag: header, `items` bytes, footer (sizes count items and footer).
Bytes Ape(uint32_t items) {
    const auto Part = [&](bool header) {
        Bytes p = Text("APETAGEX");
        const uint32_t size = items + 32;
        const uint32_t flags = 0x80000000U | (header ? 0x20000000U : 0);
        for (uint32_t v : {2000U, size, 0U, flags})
            for (int k = 0; k < 4; ++k)
                p.push_back(uint8_t(v >> (8 * k)));
        p.resize(32, 0);
        return p;
    };
    return Join({Part(true), Bytes(items, 0x41), Part(false)});
}

} // namespace

class TestSound : public QObject {
    Q_OBJECT
private slots:
    void framesAreFoundAndTheRestPassedOver_data() {
        QTest::addColumn<Bytes>("file");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("firstAt"); // where the first frame found starts
        QTest::addColumn<int>("rate");
        const Bytes five = Frames(5, 44100);
        QTest::newRow("bare frames") << five << 5 << 0 << 44100;
        QTest::newRow("ID3v2 in front") << Join({Id3v2(300), five}) << 5 << 310 << 44100;
        QTest::newRow("two ID3v2 tags") << Join({Id3v2(20), Id3v2(40), five}) << 5 << 80 << 44100;
        QTest::newRow("Xing frame left out") << Join({XingFrame(), five}) << 5 << 417 << 44100;
        QTest::newRow("ID3v1 at the end") << Join({five, Id3v1()}) << 5 << 0 << 44100;
        QTest::newRow("APE and ID3v1 at the end")
            << Join({five, Ape(100), Id3v1()}) << 5 << 0 << 44100;
        QTest::newRow("junk between frames")
            << Join({Frames(2, 44100), Text("junk"), Frames(3, 44100)}) << 5 << 0 << 44100;
        QTest::newRow("junk with a lone sync pattern in front")
            << Join({Bytes{0xFF, 0xFB, 0x90, 0x00, 1, 2, 3}, five}) << 5 << 7 << 44100;
        const Bytes whole = Frame(44100);
        QTest::newRow("last frame cut short")
            << Join({five, Bytes(whole.begin(), whole.begin() + 100)}) << 5 << 0 << 44100;
        QTest::newRow("22050 Hz") << Frames(4, 22050) << 4 << 0 << 22050;
        QTest::newRow("11025 Hz mono") << Frames(4, 11025, true) << 4 << 0 << 11025;
        QTest::newRow("48000 Hz") << Frames(4, 48000) << 4 << 0 << 48000;
        QTest::newRow("nothing") << Bytes{} << 0 << -1 << 0;
        QTest::newRow("text") << Text("This is not a sound.\n") << 0 << -1 << 0;
        QTest::newRow("free format")
            << Bytes{0xFF, 0xFB, 0x00, 0x00, 0, 0, 0, 0, 0xFF, 0xFB, 0x00, 0x00} << 0 << -1 << 0;
        QTest::newRow("only a tag") << Id3v2(1000) << 0 << -1 << 0;
    }
    void framesAreFoundAndTheRestPassedOver() {
        QFETCH(Bytes, file);
        QFETCH(int, frames);
        QFETCH(int, firstAt);
        QFETCH(int, rate);
        const Mp3Stream s = FindMp3Frames(file);
        QCOMPARE(int(s.starts.size()), frames);
        if (frames == 0)
            return;
        QCOMPARE(int(s.starts.front()), firstAt);
        QCOMPARE(int(s.sampleRate), rate);
        QVERIFY(s.uniform);
        for (size_t i = 0; i < s.starts.size(); ++i) {
            const auto h = ReadMp3Header(std::span(file).subspan(s.starts[i]));
            QVERIFY(h);
            QCOMPARE(s.sizes[i], size_t(h->frameBytes));
            QVERIFY(s.starts[i] + s.sizes[i] <= file.size());
        }
    }

    void onlyStreamableRatesPassThrough_data() {
        QTest::addColumn<Bytes>("file");
        QTest::addColumn<bool>("passes");
        QTest::newRow("44100") << Frames(3, 44100) << true;
        QTest::newRow("22050") << Frames(3, 22050) << true;
        QTest::newRow("11025") << Frames(3, 11025) << true;
        QTest::newRow("48000") << Frames(3, 48000) << false;
        QTest::newRow("mono and stereo mixed")
            << Join({Frames(2, 44100), Frames(2, 44100, true)}) << false;
        QTest::newRow("a WAV file's header")
            << Join({Text("RIFF"), Bytes(4, 0), Text("WAVE"), Frames(3, 44100)}) << false;
        QTest::newRow("no frames") << Text("not a sound") << false;
    }
    void onlyStreamableRatesPassThrough() {
        QFETCH(Bytes, file);
        QFETCH(bool, passes);
        QCOMPARE(PassThroughTrack(file).has_value(), passes);
    }

    // Every movie frame the track reaches has one block of whole MP3 frames; the samples in the
    // blocks stay within half an MP3 frame of the movie's time, and SeekSamples says where the
    // frame starts in them.
    void blocksKeepInStep_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("rate88");
        QTest::addColumn<int>("mp3Frames");
        QTest::newRow("44100 Hz at 12 fps") << 44100 << (12 << 8) << 100;
        QTest::newRow("44100 Hz at 12.43 fps") << 44100 << 3182 << 100;
        QTest::newRow("22050 Hz at 15 fps") << 22050 << (15 << 8) << 100;
        QTest::newRow("11025 Hz at 24 fps") << 11025 << (24 << 8) << 60;
        QTest::newRow("44100 Hz at 60 fps (frames without sound)") << 44100 << (60 << 8) << 50;
    }
    void blocksKeepInStep() {
        QFETCH(int, rate);
        QFETCH(int, rate88);
        QFETCH(int, mp3Frames);
        const std::optional<SoundTrack> track = PassThroughTrack(Frames(mp3Frames, uint32_t(rate)));
        QVERIFY(track);
        const uint32_t perFrame = track->frames.samplesPerFrame;
        SoundBlocks blocks(*track, uint16_t(rate88));
        ByteWriter head;
        blocks.WriteHead(head);
        QCOMPARE(int(head.Size()), 8);
        QCOMPARE((head.Data()[0] | head.Data()[1] << 8) >> 6, 45); // SoundStreamHead2
        QCOMPARE(head.Data()[3] >> 4, 2);                          // MP3
        uint64_t samples = 0;
        size_t at = 0; // bytes of the track's frames written
        int frame = 0;
        for (; frame < 10000; ++frame) {
            ByteWriter b;
            blocks.WriteNext(b);
            if (b.Size() == 0)
                break;
            const auto& d = b.Data();
            const int code = (d[0] | d[1] << 8) >> 6;
            const uint32_t length = (d[0] | d[1] << 8) & 0x3F;
            const size_t body = length == 0x3F ? 6 : 2;
            QCOMPARE(code, 19);
            if (length != 0x3F)
                QCOMPARE(size_t(length), d.size() - 2);
            const int count = d[body] | d[body + 1] << 8;
            const auto seek = int16_t(d[body + 2] | d[body + 3] << 8);
            const double start = frame * double(rate) * 256 / rate88;
            QVERIFY(std::abs(double(samples) + seek - start) <= 1);
            QCOMPARE(uint32_t(count) % perFrame, 0U);
            samples += uint32_t(count);
            const double end = (frame + 1) * double(rate) * 256 / rate88;
            const bool trackEnded = samples == uint64_t(perFrame) * uint64_t(mp3Frames);
            QVERIFY2(
                trackEnded || std::abs(double(samples) - end) <= perFrame / 2.0 + 1,
                qPrintable(QString("frame %1: %2 samples by %3").arg(frame).arg(samples).arg(end)));
            // The track's frames, whole and in order.
            const Bytes& all = track->bytes;
            const size_t n = d.size() - body - 4;
            QVERIFY(std::equal(d.begin() + long(body) + 4, d.end(), all.begin() + long(at)));
            at += n;
        }
        QCOMPARE(samples, uint64_t(perFrame) * uint64_t(mp3Frames));
        QCOMPARE(at, track->bytes.size());
        // Once the track has ended, no more blocks.
        for (int k = 0; k < 3; ++k) {
            ByteWriter b;
            blocks.WriteNext(b);
            QCOMPARE(int(b.Size()), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestSound)
#include "tst_unit_sound.moc"
