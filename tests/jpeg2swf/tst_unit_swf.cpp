// Bit-packed SWF records, tags and the movie writer of jpeg2swf.
#include "ByteWriter.h"
#include "SwfRecords.h"
#include "SwfWriter.h"
#include "ZlibSink.h"

#include <QTest>

#include <zlib.h>

using namespace j2s;

namespace {

QByteArray Hex(const ByteWriter& w) {
    return QByteArray(reinterpret_cast<const char*>(w.Data().data()), int(w.Size())).toHex();
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

struct Tag {
    int code;
    size_t offset; // of the body
    uint32_t length;
};

// Reads the tag list of an uncompressed movie, after its header.
std::vector<Tag> ReadTags(const std::vector<uint8_t>& swf) {
    const int nbits = swf[8] >> 3;
    size_t pos = 8 + (5 + 4 * nbits + 7) / 8 + 4;
    std::vector<Tag> tags;
    while (pos + 2 <= swf.size()) {
        const int head = swf[pos] | swf[pos + 1] << 8;
        pos += 2;
        uint32_t len = head & 0x3F;
        if (len == 0x3F) {
            len = Le32(swf, pos);
            pos += 4;
        }
        tags.push_back({head >> 6, pos, len});
        pos += len;
        if (tags.back().code == 0)
            break;
    }
    return tags;
}

std::vector<uint8_t> FakeJpeg(size_t n) {
    std::vector<uint8_t> j(n, 0x11);
    j[0] = 0xFF, j[1] = 0xD8, j[n - 2] = 0xFF, j[n - 1] = 0xD9;
    return j;
}

std::vector<uint8_t> Movie(OutputSink& sink, MemorySink& mem, bool compressed, bool stop,
                           uint32_t framesPerImage) {
    SwfWriter w(sink);
    MovieSettings s;
    s.compressed = compressed;
    s.stageWidth = 640;
    s.stageHeight = 480;
    s.rate88 = 128;
    s.frameCount = 3 * framesPerImage;
    s.background = 0x102030;
    w.Begin(s);
    w.AddImage(FakeJpeg(100), 640, 480, framesPerImage, ImageEnd::Continue);
    w.AddImage(FakeJpeg(70000), 320, 200, framesPerImage, ImageEnd::Continue);
    w.AddImage(FakeJpeg(50), 10, 10, framesPerImage,
               stop ? ImageEnd::StopMovie : ImageEnd::Continue);
    w.End();
    return mem.Bytes();
}

} // namespace

class TestSwf : public QObject {
    Q_OBJECT
private slots:
    void bitWriterPacksMostSignificantFirst() {
        ByteWriter out;
        {
            BitWriter bw(out);
            bw.Unsigned(0b101, 3);
            bw.Signed(-1, 2);
            bw.Flag(true);
        } // flushed: 101 11 1 00
        QCOMPARE(Hex(out), QByteArray("bc"));
        QCOMPARE(SignedBits(0), 1);
        QCOMPARE(SignedBits(1), 2);
        QCOMPARE(SignedBits(-1), 1);
        QCOMPARE(SignedBits(-2), 2);
        QCOMPARE(SignedBits(12800), 15);
        QCOMPARE(SignedBits(20 << 16), 22);
        QCOMPARE(UnsignedBits(0), 0);
        QCOMPARE(UnsignedBits(31), 5);
        ByteWriter bad;
        BitWriter bw(bad);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, bw.Signed(4, 3));
    }

    void littleEndian() {
        ByteWriter w;
        w.U16(0x1234);
        w.U32(0xA1B2C3D4);
        QCOMPARE(Hex(w), QByteArray("3412d4c3b2a1"));
        w.PatchU32(2, 7);
        QCOMPARE(Hex(w), QByteArray("341207000000"));
    }

    void rect_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("640x480") << 12800 << 9600 << QByteArray("78000640000012c000");
        QTest::newRow("1x1") << 20 << 20 << QByteArray("300a00a0");
        QTest::newRow("empty") << 0 << 0 << QByteArray("0800");
    }
    void rect() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QByteArray, hex);
        ByteWriter out;
        WriteRect(out, Rect{0, w, 0, h});
        QCOMPARE(Hex(out), hex);
    }

    void matrix_data() {
        QTest::addColumn<int>("tx");
        QTest::addColumn<int>("ty");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("scale 20, moved") << 100 << -40 << QByteArray("d940000500000864d8");
        QTest::newRow("scale 20") << 0 << 0 << QByteArray("d940000500000100");
    }
    void matrix() {
        QFETCH(int, tx);
        QFETCH(int, ty);
        QFETCH(QByteArray, hex);
        Matrix m;
        m.hasScale = true;
        m.scaleX = m.scaleY = 20 << 16;
        m.translateX = tx;
        m.translateY = ty;
        ByteWriter out;
        WriteMatrix(out, m);
        QCOMPARE(Hex(out), hex);
    }

    void tagHeaders() {
        ByteWriter w;
        WriteShowFrame(w);
        QCOMPARE(Hex(w), QByteArray("4000"));
        w.Clear();
        WriteSetBackgroundColor(w, 0xFFFFFF);
        QCOMPARE(Hex(w), QByteArray("4302ffffff"));
        w.Clear();
        WriteDefineBitsJpeg2Head(w, 1, 4); // always the long form
        QCOMPARE(Hex(w), QByteArray("7f05060000000100"));
        w.Clear();
        WriteDoActionStop(w);
        QCOMPARE(Hex(w), QByteArray("02030700"));
        w.Clear();
        WritePlaceObject2(w, kPlaceMove | kPlaceHasCharacter, 1, 6);
        QCOMPARE(Hex(w), QByteArray("8506030100"
                                    "0600"));
        w.Clear();
        WriteFileAttributes(w, 0);
        QCOMPARE(Hex(w), QByteArray("441100000000"));
    }

    void longSidesSplitIntoSeveralEdges() {
        // 8000 px = 160000 twips: more than one edge record (17-bit deltas) can hold.
        ByteWriter small, large;
        WriteBitmapShape(small, 2, 1, 0, 0, 100, 100);
        WriteBitmapShape(large, 2, 1, 0, 0, 8000, 100);
        QVERIFY(large.Size() > small.Size());
        QCOMPARE(large.Data()[0] >> 6 | (large.Data()[1] << 2), int(tag::DefineShape));
    }

    void movieStructure_data() {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("framesPerImage");
        QTest::newRow("loop") << false << 1;
        QTest::newRow("stop at the end, 3 frames per image") << true << 3;
    }
    void movieStructure() {
        QFETCH(bool, stop);
        QFETCH(int, framesPerImage);
        MemorySink mem;
        const std::vector<uint8_t> swf = Movie(mem, mem, false, stop, uint32_t(framesPerImage));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(swf.data()), 3), QByteArray("FWS"));
        QCOMPARE(int(swf[3]), int(kSwfVersion));
        QCOMPARE(Le32(swf, 4), uint32_t(swf.size()));
        const std::vector<Tag> tags = ReadTags(swf);
        QVERIFY(tags.size() > 3);
        QCOMPARE(tags[0].code, int(tag::FileAttributes));
        QCOMPARE(Le32(swf, tags[0].offset) & 0x08, 0U); // no ActionScript 3
        QCOMPARE(tags[1].code, int(tag::SetBackgroundColor));
        QCOMPARE(tags.back().code, int(tag::End));
        QCOMPARE(tags.back().offset, swf.size());
        int showFrames = 0, images = 0, stops = 0, places = 0;
        std::vector<int> ids;
        for (size_t i = 0; i < tags.size(); ++i) {
            const Tag& t = tags[i];
            if (t.code == tag::ShowFrame) {
                ++showFrames;
            } else if (t.code == tag::DefineBitsJPEG2 || t.code == tag::DefineShape) {
                ids.push_back(swf[t.offset] | swf[t.offset + 1] << 8);
                images += t.code == tag::DefineBitsJPEG2;
                if (t.code == tag::DefineBitsJPEG2) {
                    QCOMPARE(swf[t.offset + 2], uint8_t(0xFF)); // SOI right after the id
                    QCOMPARE(swf[t.offset + t.length - 1], uint8_t(0xD9));
                }
            } else if (t.code == tag::PlaceObject2) {
                // First placed at depth 1, then replaced there.
                QCOMPARE(int(swf[t.offset]), places == 0 ? 0x02 : 0x03);
                QCOMPARE(swf[t.offset + 1] | swf[t.offset + 2] << 8, 1);
                QCOMPARE(swf[t.offset + 3] | swf[t.offset + 4] << 8, ids.back());
                ++places;
            } else if (t.code == tag::DoAction) {
                ++stops;
                QCOMPARE(tags[i + 1].code, int(tag::ShowFrame));
                QCOMPARE(tags[i + 2].code, int(tag::End));
            }
        }
        QCOMPARE(showFrames, 3 * framesPerImage);
        QCOMPARE(int(swf[19] | swf[20] << 8), 3 * framesPerImage);
        QCOMPARE(images, 3);
        QCOMPARE(stops, stop ? 1 : 0);
        std::sort(ids.begin(), ids.end());
        QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end()); // ids never repeat
    }

    void compressedMovieInflatesToTheSameBytes() {
        MemorySink plain, packed;
        const std::vector<uint8_t> fws = Movie(plain, plain, false, false, 2);
        ZlibSink zlib(packed, 1);
        std::vector<uint8_t> cws = Movie(zlib, packed, true, false, 2);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(cws.data()), 3), QByteArray("CWS"));
        QCOMPARE(Le32(cws, 4), uint32_t(fws.size())); // the uncompressed length
        std::vector<uint8_t> inflated(fws.size() + 16);
        uLongf n = uLongf(inflated.size() - 8);
        QCOMPARE(uncompress(inflated.data() + 8, &n, cws.data() + 8, uLong(cws.size() - 8)), Z_OK);
        QCOMPARE(size_t(n) + 8, fws.size());
        QVERIFY(std::equal(fws.begin() + 8, fws.end(), inflated.begin() + 8));
        // The last block (empty, final) and the checksum stand alone after a 4096-byte boundary.
        QCOMPARE((cws.size() - 8 - 6) % 4096, size_t(0));
    }

    void paddingDecodesToNothing() {
        for (uint64_t soFar : {0ULL, 1ULL, 2ULL, 3ULL, 4ULL, 4090ULL, 4095ULL, 12345ULL}) {
            const std::vector<uint8_t> pad = DeflatePadding(soFar);
            QCOMPARE((soFar + pad.size()) % 4096, uint64_t(0));
            // A raw deflate stream of just the padding and a final empty block inflates to nothing.
            std::vector<uint8_t> stream = pad;
            stream.insert(stream.end(), {0x03, 0x00});
            z_stream z{};
            QCOMPARE(inflateInit2(&z, -15), Z_OK);
            uint8_t out[16];
            z.next_in = stream.data();
            z.avail_in = uInt(stream.size());
            z.next_out = out;
            z.avail_out = sizeof out;
            QCOMPARE(inflate(&z, Z_FINISH), Z_STREAM_END);
            QCOMPARE(z.total_out, uLong(0));
            inflateEnd(&z);
        }
    }
};

QTEST_GUILESS_MAIN(TestSwf)
#include "tst_unit_swf.moc"
