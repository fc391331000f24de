// JPEG inspection, the entropy check and image preparation of jpeg2swf, on small made-up images.
#include "EntropyCheck.h"
#include "Failure.h"
#include "ImagePrep.h"
#include "JpegInspect.h"
#include "ScanCheck.h"

#include <QTest>

#include <cstdio>
#include <turbojpeg.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

using namespace j2s;

Q_DECLARE_METATYPE(std::vector<uint8_t>)

namespace {

using Bytes = std::vector<uint8_t>;

// A noisy test picture (so the entropy data is not trivial), compressed by libjpeg-turbo.
Bytes MakeJpeg(int w, int h, int subsamp = TJSAMP_420, int flags = 0, bool cmyk = false) {
    const int pf = cmyk ? TJPF_CMYK : TJPF_RGB;
    Bytes px(size_t(w) * h * tjPixelSize[pf]);
    uint32_t s = 1;
    for (size_t i = 0; i < px.size(); ++i) {
        s = s * 1103515245 + 12345;
        px[i] = uint8_t((i / 3 % w) * 255 / w + (s >> 24) % 32);
    }
    tjhandle t = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(t, px.data(), w, 0, h, pf, &out, &size, subsamp, 85, flags) != 0)
        qFatal("tjCompress2: %s", tjGetErrorStr2(t));
    Bytes jpeg(out, out + size);
    tjFree(out);
    tjDestroy(t);
    return jpeg;
}

// How Recode() codes the coefficients again.
struct Coding {
    bool arithmetic = true;
    bool progressive = false;
    unsigned restartInterval = 0;  // in MCUs
    bool scanPerComponent = false; // sequential: one scan per component; progressive: a DC and
                                   // an AC scan per component
};

[[noreturn]] void RecodeFailed(j_common_ptr) {
    qFatal("libjpeg could not recode the test image");
}

// The same coefficients coded anew, as jpegtran does (-arithmetic, -progressive, -restart).
Bytes Recode(const Bytes& jpeg, Coding coding) {
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    jpeg_error_mgr err{};
    in.err = out.err = jpeg_std_error(&err);
    err.error_exit = RecodeFailed;
    jpeg_create_decompress(&in);
    jpeg_create_compress(&out);
    jpeg_mem_src(&in, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &buffer, &size);
    jpeg_copy_critical_parameters(&in, &out);
    out.arith_code = coding.arithmetic ? TRUE : FALSE;
    out.restart_interval = coding.restartInterval;
    std::vector<jpeg_scan_info> script;
    if (coding.scanPerComponent) {
        for (int c = 0; c < out.num_components; ++c) {
            if (coding.progressive) {
                script.push_back({1, {c}, 0, 0, 0, 0});
                script.push_back({1, {c}, 1, 63, 0, 0});
            } else {
                script.push_back({1, {c}, 0, 63, 0, 0});
            }
        }
        out.scan_info = script.data();
        out.num_scans = int(script.size());
    } else if (coding.progressive) {
        jpeg_simple_progression(&out);
    }
    jpeg_write_coefficients(&out, coefficients);
    jpeg_finish_compress(&out);
    jpeg_finish_decompress(&in);
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    Bytes recoded(buffer, buffer + size);
    std::free(buffer);
    return recoded;
}

// The data without the scans that code only the component with this id.
Bytes WithoutScansOf(const Bytes& jpeg, uint8_t componentId) {
    Bytes kept(jpeg.begin(), jpeg.begin() + 2);
    for (size_t i = 2; i + 1 < jpeg.size();) {
        size_t next = i + 2; // EOI has no length
        if (jpeg[i + 1] != 0xD9 && i + 3 < jpeg.size())
            next += size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
        if (jpeg[i + 1] == 0xDA) {
            while (next + 1 < jpeg.size() && (jpeg[next] != 0xFF || jpeg[next + 1] == 0x00 ||
                                              (jpeg[next + 1] >= 0xD0 && jpeg[next + 1] <= 0xD7)))
                ++next;
            if (jpeg[i + 4] == 1 && jpeg[i + 5] == componentId) {
                i = next;
                continue;
            }
        }
        next = std::min(next, jpeg.size());
        kept.insert(kept.end(), jpeg.begin() + i, jpeg.begin() + next);
        i = next;
    }
    return kept;
}

// Where the n-th (1-based) marker of that kind stands.
size_t FindNth(const Bytes& b, uint8_t marker, int n) {
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker && --n == 0)
            return i;
    qFatal("marker not found");
}

size_t Find(const Bytes& b, uint8_t marker) {
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker)
            return i;
    qFatal("marker not found");
}

// An APP1 Exif segment with one orientation entry, in either byte order.
Bytes ExifSegment(int orientation, bool bigEndian) {
    Bytes tiff = bigEndian ? Bytes{'M',  'M',  0, 42, 0, 0, 0, 8, 0, 1,
                                   0x01, 0x12, 0, 3,  0, 0, 0, 1, 0, uint8_t(orientation),
                                   0,    0,    0, 0,  0, 0}
                           : Bytes{'I',
                                   'I',
                                   42,
                                   0,
                                   8,
                                   0,
                                   0,
                                   0,
                                   1,
                                   0,
                                   0x12,
                                   0x01,
                                   3,
                                   0,
                                   1,
                                   0,
                                   0,
                                   0,
                                   uint8_t(orientation),
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0};
    Bytes seg = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    seg.insert(seg.end(), tiff.begin(), tiff.end());
    seg[2] = uint8_t((seg.size() - 2) >> 8);
    seg[3] = uint8_t(seg.size() - 2);
    return seg;
}

Bytes WithOrientation(Bytes jpeg, int orientation, bool bigEndian = true) {
    const Bytes seg = ExifSegment(orientation, bigEndian);
    jpeg.insert(jpeg.begin() + 2, seg.begin(), seg.end());
    return jpeg;
}

Bytes Decode(const Bytes& jpeg, int* w = nullptr, int* h = nullptr) {
    tjhandle t = tjInitDecompress();
    int ww, hh, ss, cs;
    tjDecompressHeader3(t, jpeg.data(), jpeg.size(), &ww, &hh, &ss, &cs);
    Bytes px(size_t(ww) * hh * 3);
    tjDecompress2(t, jpeg.data(), jpeg.size(), px.data(), ww, 0, hh, TJPF_RGB, 0);
    tjDestroy(t);
    if (w)
        *w = ww, *h = hh;
    return px;
}

// A grayscale baseline image of `blocks` 8x8 blocks side by side whose scan codes `codes`, a
// string of '0' and '1' (spaces ignored), padded with 1 bits. Its tables:
//   DC: 0 = difference 0, 10 = category 1 (one extra bit follows);
//   AC: 00 = end of block, 01 = run 0 size 1, 10 = sixteen zeros, 110 = run 14 size 1,
//       1110 = run 1 size 1, 11110 = run 15 size 1 (each size 1 code has one extra bit).
Bytes HandCoded(int blocks, const std::string& codes, const Bytes& after = {}) {
    Bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    b.insert(b.end(), 64, 1); // quantisation table 0: all ones
    b.insert(b.end(), {0xFF, 0xC0, 0, 11, 8, 0, 8, 0, uint8_t(8 * blocks), 1, 1, 0x11, 0});
    // Each table: class and number, the count of codes of each length 1..16, the symbols.
    const Bytes dc = {0x00, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01};
    const Bytes ac = {0x10, 0, 3, 1, 1, 1,    0,    0,    0,    0,    0,   0,
                      0,    0, 0, 0, 0, 0x00, 0x01, 0xF0, 0xE1, 0x11, 0xF1};
    b.insert(b.end(), {0xFF, 0xC4, 0, uint8_t(2 + dc.size() + ac.size())});
    b.insert(b.end(), dc.begin(), dc.end());
    b.insert(b.end(), ac.begin(), ac.end());
    const Bytes sos = {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0};
    b.insert(b.end(), sos.begin(), sos.end());
    std::string bits;
    for (char c : codes)
        if (c != ' ')
            bits += c;
    while (bits.size() % 8)
        bits += '1';
    for (size_t i = 0; i < bits.size(); i += 8) {
        b.push_back(uint8_t(std::stoi(bits.substr(i, 8), nullptr, 2)));
        if (b.back() == 0xFF)
            b.push_back(0x00);
    }
    b.insert(b.end(), after.begin(), after.end());
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// The strict scan check on an image the inspection accepted: passes when `refusal` is empty, else
// refuses with a reason that contains it.
void ExpectScanCheck(const Bytes& jpeg, const QString& refusal) {
    std::string reason;
    try {
        CheckSequentialScans(jpeg, InspectJpeg(jpeg));
    } catch (const JpegFailure& f) {
        reason = f.what();
    }
    if (refusal.isEmpty())
        QVERIFY2(reason.empty(), reason.c_str());
    else
        QVERIFY2(QString::fromStdString(reason).contains(refusal), reason.c_str());
}

} // namespace

class TestJpeg : public QObject {
    Q_OBJECT
private slots:
    void inspectsTheFrame_data() {
        QTest::addColumn<Bytes>("jpeg");
        QTest::addColumn<int>("sof");
        QTest::addColumn<int>("components");
        QTest::addColumn<int>("colour");
        QTest::newRow("baseline 4:2:0") << MakeJpeg(33, 17) << 0xC0 << 3 << int(JpegColour::YCbCr);
        QTest::newRow("progressive") << MakeJpeg(33, 17, TJSAMP_444, TJFLAG_PROGRESSIVE) << 0xC2
                                     << 3 << int(JpegColour::YCbCr);
        QTest::newRow("grayscale")
            << MakeJpeg(8, 8, TJSAMP_GRAY) << 0xC0 << 1 << int(JpegColour::Gray);
        QTest::newRow("CMYK (YCCK, Adobe)")
            << MakeJpeg(16, 16, TJSAMP_444, 0, true) << 0xC0 << 4 << int(JpegColour::Ycck);
        const Bytes colour = MakeJpeg(33, 17);
        QTest::newRow("arithmetic") << Recode(colour, {}) << 0xC9 << 3 << int(JpegColour::YCbCr);
        QTest::newRow("arithmetic grayscale")
            << Recode(MakeJpeg(8, 8, TJSAMP_GRAY), {}) << 0xC9 << 1 << int(JpegColour::Gray);
        QTest::newRow("arithmetic, restart markers")
            << Recode(colour, {.restartInterval = 1}) << 0xC9 << 3 << int(JpegColour::YCbCr);
        QTest::newRow("arithmetic, a scan per component")
            << Recode(colour, {.scanPerComponent = true}) << 0xC9 << 3 << int(JpegColour::YCbCr);
        QTest::newRow("arithmetic progressive")
            << Recode(colour, {.progressive = true}) << 0xCA << 3 << int(JpegColour::YCbCr);
    }
    void inspectsTheFrame() {
        QFETCH(Bytes, jpeg);
        QFETCH(int, sof);
        QFETCH(int, components);
        QFETCH(int, colour);
        // Trailing bytes after EOI (as some cameras append) are not part of the image.
        const size_t end = jpeg.size();
        jpeg.insert(jpeg.end(), {0x00, 0x12, 0xFF, 0xD8, 0xFF, 0xD9});
        JpegInfo info;
        QVERIFY_THROWS_NO_EXCEPTION(info = InspectJpeg(jpeg));
        QCOMPARE(int(info.sofMarker), sof);
        QCOMPARE(info.components, components);
        QCOMPARE(int(info.colour), colour);
        QCOMPARE(info.end, end);
        QCOMPARE(info.orientation, 1);
        QVERIFY(info.width == 16 || info.width == 33 || info.width == 8);
        std::optional<JpegInfo> head;
        QVERIFY_THROWS_NO_EXCEPTION(
            head = InspectJpegHeader(Bytes(jpeg.begin(), jpeg.begin() + info.headerEnd + 16)));
        QVERIFY(head.has_value());
        QCOMPARE(head->width, info.width);
        QCOMPARE(head->height, info.height);
    }

    void orientation_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<int>("expected");
        QTest::newRow("6 Motorola") << 6 << true << 6;
        QTest::newRow("8 Intel") << 8 << false << 8;
        QTest::newRow("3 Intel") << 3 << false << 3;
        QTest::newRow("invalid 9") << 9 << true << 1;
        QTest::newRow("invalid 0") << 0 << false << 1;
    }
    void orientation() {
        QFETCH(int, orientation);
        QFETCH(bool, bigEndian);
        QFETCH(int, expected);
        JpegInfo info;
        QVERIFY_THROWS_NO_EXCEPTION(
            info = InspectJpeg(WithOrientation(MakeJpeg(40, 24), orientation, bigEndian)));
        QCOMPARE(info.orientation, expected);
        QCOMPARE(info.ShownWidth(), expected >= 5 ? 24U : 40U);
    }

    void exifParserSurvivesBadOffsets() {
        const Bytes tiff = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 5, 0};
        QCOMPARE(ExifOrientation(tiff), 0);
        const Bytes count = {'M', 'M', 0, 42, 0, 0, 0, 8, 0xFF, 0xFF, 1, 2};
        QCOMPARE(ExifOrientation(count), 0);
        QCOMPARE(ExifOrientation({}), 0);
    }

    void refusesBadInput_data() {
        QTest::addColumn<Bytes>("data");
        QTest::addColumn<int>("problem");
        const Bytes good = MakeJpeg(64, 48);
        const size_t sof = Find(good, 0xC0);
        const size_t sos = Find(good, 0xDA);
        auto patched = [&](size_t at, Bytes with) {
            Bytes b = good;
            std::copy(with.begin(), with.end(), b.begin() + at);
            return b;
        };
        QTest::newRow("empty") << Bytes{} << int(JpegProblem::NotJpeg);
        QTest::newRow("text") << Bytes{'h', 'e', 'l', 'l', 'o'} << int(JpegProblem::NotJpeg);
        QTest::newRow("PNG") << Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10}
                             << int(JpegProblem::NotJpeg);
        QTest::newRow("SOI only") << Bytes{0xFF, 0xD8} << int(JpegProblem::Truncated);
        QTest::newRow("cut in the header")
            << Bytes(good.begin(), good.begin() + sof + 5) << int(JpegProblem::Truncated);
        QTest::newRow("cut in the scan")
            << Bytes(good.begin(), good.begin() + sos + 200) << int(JpegProblem::Truncated);
        QTest::newRow("no EOI") << Bytes(good.begin(), good.end() - 2)
                                << int(JpegProblem::Truncated);
        QTest::newRow("zero height") << patched(sof + 5, {0, 0}) << int(JpegProblem::Corrupt);
        QTest::newRow("zero width") << patched(sof + 7, {0, 0}) << int(JpegProblem::Corrupt);
        QTest::newRow("absurd size")
            << patched(sof + 5, {0xFF, 0xF0, 0xFF, 0xF0}) << int(JpegProblem::Unsupported);
        QTest::newRow("12-bit") << patched(sof + 4, {12}) << int(JpegProblem::Unsupported);
        QTest::newRow("lossless") << patched(sof + 1, {0xC3}) << int(JpegProblem::Unsupported);
        QTest::newRow("2 components") << patched(sof + 9, {2}) << int(JpegProblem::Unsupported);
        QTest::newRow("marker length 0")
            << patched(2, {0xFF, 0xE0, 0, 0}) << int(JpegProblem::Corrupt);
        QTest::newRow("scan before frame") << patched(sof + 1, {0xDA}) << int(JpegProblem::Corrupt);

        // Every component is coded, by sequential scans once, whatever the coding.
        const Bytes arithmetic = Recode(good, {.scanPerComponent = true});
        const size_t thirdScan = FindNth(arithmetic, 0xDA, 3);
        Bytes twice = arithmetic;
        twice[thirdScan + 5] = 2; // the third scan codes the second component again
        QTest::newRow("arithmetic, a component coded twice") << twice << int(JpegProblem::Corrupt);
        Bytes table4 = arithmetic;
        table4[Find(table4, 0xDA) + 6] = 0x40;
        QTest::newRow("arithmetic, table 4") << table4 << int(JpegProblem::Corrupt);
        Bytes badDac = arithmetic;
        badDac[Find(badDac, 0xCC) + 5] = 0x05; // lower bound 5 above upper bound 0
        QTest::newRow("arithmetic, bad conditioning table") << badDac << int(JpegProblem::Corrupt);
        QTest::newRow("arithmetic, a component without a scan")
            << WithoutScansOf(arithmetic, 3) << int(JpegProblem::Corrupt);
        QTest::newRow("progressive, a component without a scan")
            << WithoutScansOf(
                   Recode(good,
                          {.arithmetic = false, .progressive = true, .scanPerComponent = true}),
                   3)
            << int(JpegProblem::Corrupt);
        QTest::newRow("arithmetic progressive, a component without a scan")
            << WithoutScansOf(Recode(good, {.progressive = true, .scanPerComponent = true}), 1)
            << int(JpegProblem::Corrupt);

        // Markers of hierarchical JPEG and of extensions, wherever they stand.
        auto inserted = [&](size_t at, Bytes segment) {
            Bytes b = good;
            b.insert(b.begin() + at, segment.begin(), segment.end());
            return b;
        };
        const size_t eoi = good.size() - 2;
        QTest::newRow("DHP after the scan")
            << inserted(eoi, {0xFF, 0xDE, 0, 4, 0, 0}) << int(JpegProblem::Unsupported);
        QTest::newRow("EXP after the scan")
            << inserted(eoi, {0xFF, 0xDF, 0, 3, 0x11}) << int(JpegProblem::Unsupported);
        QTest::newRow("JPG0 after the scan")
            << inserted(eoi, {0xFF, 0xF0, 0, 2}) << int(JpegProblem::Unsupported);
        QTest::newRow("JPG13 in the header")
            << inserted(sof, {0xFF, 0xFD, 0, 3, 1}) << int(JpegProblem::Unsupported);
        QTest::newRow("DHP in the header")
            << inserted(2, {0xFF, 0xDE, 0, 4, 0, 0}) << int(JpegProblem::Unsupported);
        QTest::newRow("JPEG-LS frame") << patched(sof + 1, {0xF7}) << int(JpegProblem::Unsupported);
        QTest::newRow("JPG1 at the end, without a length")
            << inserted(eoi, {0xFF, 0xF1}) << int(JpegProblem::Unsupported);
        QTest::newRow("JPG in the header")
            << inserted(sof, {0xFF, 0xC8, 0, 2}) << int(JpegProblem::Unsupported);
    }
    void refusesBadInput() {
        QFETCH(Bytes, data);
        QFETCH(int, problem);
        try {
            InspectJpeg(data);
            QFAIL("accepted");
        } catch (const JpegFailure& f) {
            QCOMPARE(int(f.problem), problem);
            QVERIFY(!std::string(f.what()).empty());
        }
    }

    void headerNeedsMoreData() {
        const Bytes good = WithOrientation(MakeJpeg(64, 48), 6);
        const Bytes prefix(good.begin(), good.begin() + 20);
        std::optional<JpegInfo> head;
        QVERIFY_THROWS_NO_EXCEPTION(head = InspectJpegHeader(prefix));
        QVERIFY(!head.has_value()); // more of the file is needed
    }

    // A file is read only as far as its image needs: every prefix of it asks for more until it
    // holds the end marker, then reads as the whole stream does (bytes after the end ignored),
    // and a prefix with damage is refused exactly as the whole stream is.
    void aPrefixReadsAsTheWholeStream_data() {
        refusesBadInput_data();
        Bytes tailed = WithOrientation(MakeJpeg(64, 48), 6);
        tailed.resize(tailed.size() + 300, 0);
        QTest::newRow("good, zeros after it") << tailed << -1;
    }
    void aPrefixReadsAsTheWholeStream() {
        QFETCH(Bytes, data);
        QFETCH(int, problem);
        std::optional<JpegInfo> whole;
        std::string reason;
        try {
            whole = InspectJpeg(data);
        } catch (const JpegFailure& f) {
            QCOMPARE(int(f.problem), problem);
            reason = f.what();
        }
        for (size_t n = 0; n <= data.size(); ++n) {
            const std::span<const uint8_t> prefix(data.data(), n);
            try {
                const std::optional<JpegInfo> info = InspectJpegIfWhole(prefix);
                if (!info) {
                    QVERIFY2(!whole || n < whole->end, qPrintable(QString::number(n)));
                    continue;
                }
                QVERIFY2(whole && n >= whole->end, qPrintable(QString::number(n)));
                QCOMPARE(info->end, whole->end);
                QCOMPARE(info->width, whole->width);
                QCOMPARE(info->orientation, whole->orientation);
            } catch (const JpegFailure& f) {
                QVERIFY2(!whole, qPrintable(QString::number(n)));
                QCOMPARE(std::string(f.what()), reason);
            }
        }
    }

    void entropyCheck_data() {
        QTest::addColumn<Bytes>("data");
        QTest::addColumn<bool>("whole");
        const Bytes good = MakeJpeg(160, 120);
        const size_t sos = Find(good, 0xDA);
        auto insertAt = [&](size_t at, Bytes what) {
            Bytes b = good;
            b.insert(b.begin() + at, what.begin(), what.end());
            return b;
        };
        Bytes noise;
        for (int i = 0; i < 100; ++i)
            noise.push_back(uint8_t(37 * i + 11) == 0xFF ? 1 : uint8_t(37 * i + 11));
        Bytes cut(good.begin(), good.begin() + (sos + good.size()) / 2);
        cut.insert(cut.end(), {0xFF, 0xD9});
        QTest::newRow("good") << good << true;
        QTest::newRow("progressive") << MakeJpeg(160, 120, TJSAMP_420, TJFLAG_PROGRESSIVE) << true;
        // libjpeg only warns about stray bytes; other decoders stumble on them.
        QTest::newRow("stray bytes in the header") << insertAt(sos, {'j', 'u', 'n', 'k'}) << false;
        QTest::newRow("zero padding before EOI")
            << insertAt(good.size() - 2, Bytes(300, 0)) << false;
        QTest::newRow("a few stray bytes before EOI")
            << insertAt(good.size() - 2, {1, 2, 3}) << false;
        QTest::newRow("scan ends early (many stray bytes)")
            << insertAt(good.size() - 2, noise) << false;
        QTest::newRow("half the scan missing") << cut << false;
    }
    void entropyCheck() {
        QFETCH(Bytes, data);
        QFETCH(bool, whole);
        EntropyChecker checker;
        std::string damage;
        try {
            checker.Check(data);
        } catch (const JpegFailure& f) {
            damage = f.what();
            QVERIFY(!damage.empty());
        }
        QVERIFY2(damage.empty() == whole, damage.c_str());
        QVERIFY_THROWS_NO_EXCEPTION(checker.Check(MakeJpeg(16, 16))); // usable again afterwards
    }

    // Where a block ends: codes that fill it to its last coefficient, a run of zeros or a
    // coefficient that would pass it. Short codes like these are decoded several at a time.
    void scanCheckFindsTheBlockEnd_data() {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        const QString past = QStringLiteral("coefficient past the end of a block");
        // DC 0, then run 14 + coefficient (k = 16), then sixteen zeros twice (k = 48).
        const QString to48 = QStringLiteral("0 1101 10 10 ");
        QTest::newRow("coefficients to the last one, next block")
            << 2 << to48 + "1101 011 " + "0 00" << QString();
        QTest::newRow("end of block after the 63rd coefficient")
            << 2 << to48 + "1101 00 " + "101 011 00" << QString();
        QTest::newRow("sixteen zeros then the last coefficient")
            << 1 << QStringLiteral("0 1101 10 1101 10 011") << QString();
        QTest::newRow("sixteen zeros reaching the end") << 1 << to48 + "10" << past;
        QTest::newRow("sixteen zeros past the end") << 1 << to48 + "011 10" << past;
        QTest::newRow("run of 15 to the last coefficient") << 1 << to48 + "111101" << QString();
        QTest::newRow("run of 15 past the end") << 1 << to48 + "011 111101" << past;
        QTest::newRow("run of 1 past the end") << 1 << to48 + "1101 11101" << past;
        QTest::newRow("a block too many")
            << 1 << to48 + "1101 011 " + "0 00" << QStringLiteral("stray bytes before a marker");
        QTest::newRow("the second block cut off")
            << 2 << to48 + "1101 011" << QStringLiteral("scan data ends early");
    }
    void scanCheckFindsTheBlockEnd() {
        QFETCH(int, blocks);
        QFETCH(QString, codes);
        QFETCH(QString, refusal);
        ExpectScanCheck(HandCoded(blocks, codes.toStdString()), refusal);
    }

    // Bytes between the last block and the end marker that the walk over the segments takes as
    // part of the scan's data: fill bytes alone are harmless, anything else is refused.
    void scanCheckReadsToTheScansEnd_data() {
        QTest::addColumn<Bytes>("after");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::newRow("fill bytes") << Bytes{0xFF, 0xFF, 0xFF} << QString();
        QTest::newRow("a restart marker")
            << Bytes{0xFF, 0xFF, 0xD0} << QStringLiteral("restart marker after the last block");
        QTest::newRow("a fill byte before a stuffed zero")
            << Bytes{0xFF, 0xFF, 0x00, 0x00, 0x02} << QStringLiteral("stray bytes before a marker");
        QTest::newRow("a stuffed zero") << Bytes{0xFF, 0x00} << QStringLiteral("stray bytes");
    }
    void scanCheckReadsToTheScansEnd() {
        QFETCH(Bytes, after);
        QFETCH(QString, refusal);
        ExpectScanCheck(HandCoded(1, "0 1101 10 1101 10 011", after), refusal);
    }

    void tablesDoNotCarryOverToTheNextImage() {
        // An image without quantization tables must fail even right after one that has them.
        const Bytes good = MakeJpeg(32, 32);
        Bytes noTables(good.begin(), good.begin() + 2);
        for (size_t i = 2; i < good.size();) {
            const size_t len = size_t(good[i + 2]) << 8 | good[i + 3];
            if (good[i + 1] == 0xDA) {
                noTables.insert(noTables.end(), good.begin() + i, good.end());
                break;
            }
            if (good[i + 1] != 0xDB)
                noTables.insert(noTables.end(), good.begin() + i, good.begin() + i + 2 + len);
            i += 2 + len;
        }
        EntropyChecker checker;
        QVERIFY_THROWS_NO_EXCEPTION(checker.Check(good));
        QVERIFY_THROWS_EXCEPTION(JpegFailure, checker.Check(noTables));
    }

    void fitSize_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("maxW");
        QTest::addColumn<int>("maxH");
        QTest::addColumn<int>("expectW");
        QTest::addColumn<int>("expectH");
        QTest::newRow("fits") << 1920 << 1080 << 8191 << 8191 << 1920 << 1080;
        QTest::newRow("too wide") << 10000 << 100 << 8191 << 8191 << 8191 << 81;
        QTest::newRow("too many pixels") << 6000 << 4000 << 8191 << 8191 << 5016 << 3344;
        QTest::newRow("stage") << 800 << 600 << 400 << 400 << 400 << 300;
        QTest::newRow("thin line") << 1 << 20000 << 8191 << 8191 << 1 << 8191;
    }
    void fitSize() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, maxW);
        QFETCH(int, maxH);
        QFETCH(int, expectW);
        QFETCH(int, expectH);
        const Size s = FitSize(uint32_t(w), uint32_t(h),
                               Limits{uint32_t(maxW), uint32_t(maxH), kPlayerMaxPixels});
        QCOMPARE(int(s.width), expectW);
        QCOMPARE(int(s.height), expectH);
        QVERIFY(uint64_t(s.width) * s.height <= kPlayerMaxPixels);
    }

    void prepare_data() {
        QTest::addColumn<Bytes>("jpeg");
        QTest::addColumn<int>("shownW");
        QTest::addColumn<int>("shownH");
        QTest::addColumn<int>("treatment");
        QTest::addColumn<bool>("samePixels"); // decoded output equals decoded input
        QTest::newRow("baseline") << MakeJpeg(64, 48) << 64 << 48 << int(Treatment::PassedThrough)
                                  << true;
        QTest::newRow("progressive") << MakeJpeg(64, 48, TJSAMP_420, TJFLAG_PROGRESSIVE) << 64 << 48
                                     << int(Treatment::Transcoded) << true;
        QTest::newRow("rotated, whole blocks") << WithOrientation(MakeJpeg(64, 48), 6) << 48 << 64
                                               << int(Treatment::Transcoded) << false;
        QTest::newRow("rotated, partial blocks") << WithOrientation(MakeJpeg(61, 43), 8) << 43 << 61
                                                 << int(Treatment::Reencoded) << false;
        QTest::newRow("CMYK") << MakeJpeg(32, 32, TJSAMP_444, 0, true) << 32 << 32
                              << int(Treatment::Reencoded) << false;
        QTest::newRow("scaled down")
            << MakeJpeg(200, 100) << 50 << 25 << int(Treatment::Reencoded) << false;
        const Bytes colour = MakeJpeg(64, 48);
        QTest::newRow("arithmetic")
            << Recode(colour, {}) << 64 << 48 << int(Treatment::Transcoded) << true;
        QTest::newRow("arithmetic grayscale") << Recode(MakeJpeg(40, 24, TJSAMP_GRAY), {}) << 40
                                              << 24 << int(Treatment::Transcoded) << true;
        QTest::newRow("arithmetic, restart markers") << Recode(colour, {.restartInterval = 2}) << 64
                                                     << 48 << int(Treatment::Transcoded) << true;
        QTest::newRow("arithmetic, a scan per component")
            << Recode(colour, {.scanPerComponent = true}) << 64 << 48 << int(Treatment::Transcoded)
            << true;
        QTest::newRow("arithmetic progressive") << Recode(colour, {.progressive = true}) << 64 << 48
                                                << int(Treatment::Transcoded) << true;
    }
    void prepare() {
        QFETCH(Bytes, jpeg);
        QFETCH(int, shownW);
        QFETCH(int, shownH);
        QFETCH(int, treatment);
        QFETCH(bool, samePixels);
        ImagePreparer prep(95);
        const PreparedImage& p = prep.Prepare(jpeg, Size{uint32_t(shownW), uint32_t(shownH)});
        QCOMPARE(int(p.treatment), treatment);
        const Bytes out(p.jpeg.begin(), p.jpeg.end());
        JpegInfo info;
        QVERIFY_THROWS_NO_EXCEPTION(info = InspectJpeg(out));
        QVERIFY(info.Baseline());
        QVERIFY(info.components == 1 || info.components == 3);
        QCOMPARE(info.orientation, 1); // nothing left that turns it again
        QCOMPARE(int(info.width), shownW);
        QCOMPARE(int(info.height), shownH);
        if (treatment == int(Treatment::PassedThrough))
            QVERIFY(out == jpeg);
        if (samePixels)
            QVERIFY(Decode(out) == Decode(jpeg));
    }

    void orientationTurnsThePictureUpright() {
        // Orientation 6: the stored picture is turned 90 degrees clockwise for showing, so its
        // top-left corner ends up top-right. Both the lossless and the decoding road agree.
        for (int w : {64, 61}) {
            Bytes src = MakeJpeg(w, 48);
            int sw, sh;
            const Bytes before = Decode(src, &sw, &sh);
            ImagePreparer prep(100);
            const PreparedImage& p = prep.Prepare(WithOrientation(src, 6), Size{48, uint32_t(w)});
            int ow, oh;
            const Bytes after = Decode(Bytes(p.jpeg.begin(), p.jpeg.end()), &ow, &oh);
            QCOMPARE(ow, 48);
            QCOMPARE(oh, w);
            double diff = 0;
            for (int y = 0; y < sh; ++y) {
                for (int x = 0; x < sw; ++x) {
                    const int ox = sh - 1 - y, oy = x;
                    diff += std::abs(int(before[(size_t(y) * sw + x) * 3]) -
                                     int(after[(size_t(oy) * ow + ox) * 3]));
                }
            }
            QVERIFY2(diff / (sw * sh) < 6, qPrintable(QString::number(diff / (sw * sh))));
        }
    }

    void prepareRefusesDamage() {
        Bytes good = MakeJpeg(160, 120);
        Bytes cut(good.begin(), good.begin() + good.size() / 2);
        cut.insert(cut.end(), {0xFF, 0xD9});
        ImagePreparer prep(95);
        QVERIFY_THROWS_EXCEPTION(Failure, prep.Prepare(cut, Size{160, 120}));
        QVERIFY_THROWS_EXCEPTION(Failure, prep.Prepare(Bytes{'x', 'y'}, Size{1, 1}));
    }
};

QTEST_GUILESS_MAIN(TestJpeg)
#include "tst_unit_jpeg.moc"
