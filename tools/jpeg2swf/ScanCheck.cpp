#include "ScanCheck.h"

#include "Failure.h"
#include "JpegSegments.h"

#include <algorithm>
#include <cstring>

namespace j2s {

namespace {

constexpr int kFastBits = 11;
// Codes and the extra bits after them, decoded in one look-up when together this short.
constexpr int kStepBits = 12;

// A step: what one look-up of the next kStepBits bits decodes: the bits it takes (low six bits),
// and of an AC table its reach R (bits 8 to 14): the step stays inside the block when the
// coefficient index k is at most 64 - R; it then moves k by R, or by R - 1 when it ends with a
// run of sixteen zeros (bit 6: such a run must leave a coefficient after it). An end of block
// (bit 15) reaches 1. 0: no step (a longer code, or a symbol the slow path refuses).
constexpr uint16_t kEndsBlock = 0x8000;
constexpr uint16_t kEndsInZeroRun = 0x40;
// In the table of step runs: no step, by a reach no block has room for. Every entry there reaches
// at least 1, so each step moves k or ends the block.
constexpr uint16_t kNoStep = 127 << 8;

constexpr uint16_t StepEntry(int bits, int reach, uint16_t flags) {
    return static_cast<uint16_t>(flags | reach << 8 | bits);
}
constexpr int StepBits(uint16_t e) {
    return e & 63;
}
constexpr int StepReach(uint16_t e) {
    return e >> 8 & 127;
}
constexpr int StepMove(uint16_t e) {
    return StepReach(e) - ((e & kEndsInZeroRun) ? 1 : 0);
}

struct HuffTable {
    bool defined = false;
    uint16_t fast[1 << kFastBits] = {}; // (length << 8) | symbol; length 0: a longer code
    uint16_t step[1 << kStepBits] = {}; // one code (and its extra bits) at the front
    uint16_t run[1 << kStepBits] = {};  // of an AC table: as many steps as fit (BuildRuns)
    int32_t maxCode[18] = {};           // largest code of each length, -1 when none
    int32_t valOffset[18] = {};         // symbol index = code + valOffset[length]
    uint8_t symbols[256] = {};

    // A table of DC differences (ac false) or of AC run/size symbols.
    void Build(const uint8_t* counts, const uint8_t* syms, size_t total, bool ac) {
        std::memset(fast, 0, sizeof fast);
        std::memset(step, 0, sizeof step);
        std::memcpy(symbols, syms, total);
        int32_t code = 0;
        size_t k = 0;
        for (int len = 1; len <= 16; ++len) {
            const int n = counts[len - 1];
            valOffset[len] = static_cast<int32_t>(k) - code;
            if (n == 0) {
                maxCode[len] = -1;
            } else {
                for (int i = 0; i < n; ++i, ++k, ++code) {
                    // An over-subscribed table (InspectJpeg() refuses it) has codes too
                    // long for their length; the look-up tables leave them out.
                    if (code >= (1 << len))
                        continue;
                    if (len <= kFastBits) {
                        const int shift = kFastBits - len;
                        for (int fill = 0; fill < (1 << shift); ++fill) {
                            fast[(code << shift) | fill] =
                                static_cast<uint16_t>(len << 8 | symbols[k]);
                        }
                    }
                    const uint16_t entry = Step(len, symbols[k], ac);
                    if (entry && len <= kStepBits) {
                        const int shift = kStepBits - len;
                        for (int fill = 0; fill < (1 << shift); ++fill)
                            step[(code << shift) | fill] = entry;
                    }
                }
                maxCode[len] = code - 1;
            }
            code <<= 1;
        }
        maxCode[17] = 0x7FFFFFFF;
        if (ac)
            BuildRuns();
        defined = true;
    }

    // The step of a code of `len` bits for `symbol`: only what CheckBlock() accepts as it stands,
    // everything else is left to its slow path.
    static uint16_t Step(int len, int symbol, bool ac) {
        const int size = symbol & 15, run = symbol >> 4;
        if (!ac)
            return symbol <= 11 && len + symbol <= kStepBits ? StepEntry(len + symbol, 0, 0) : 0;
        if (len + size > kStepBits || size > 10)
            return 0;
        if (symbol == 0)
            return StepEntry(len, 1, kEndsBlock);
        if (symbol == 0xF0)
            return StepEntry(len, 17, kEndsInZeroRun);
        if (size == 0)
            return 0;
        return StepEntry(len + size, run + 1, 0);
    }

    // As many steps as fit in kStepBits bits, up to one that ends the block.
    void BuildRuns() {
        for (uint32_t i = 0; i < (1u << kStepBits); ++i) {
            uint16_t e = step[i];
            run[i] = e ? e : kNoStep;
            if (!e)
                continue;
            while (!(e & kEndsBlock)) {
                const int used = StepBits(e);
                // The bits after the steps so far stand at the front, the rest are zero; an
                // entry no longer than those bits does not depend on the rest.
                const uint16_t next = step[(i << used) & ((1u << kStepBits) - 1)];
                if (!next || StepBits(next) > kStepBits - used ||
                    StepMove(e) + StepReach(next) > 64)
                    break;
                // Inside the block the next step needs k + move(so far) <= 64 - reach(next), and
                // then the steps before it stay inside the block too (every reach is at least 1).
                e = StepEntry(used + StepBits(next), StepMove(e) + StepReach(next),
                              next & (kEndsBlock | kEndsInZeroRun));
            }
            run[i] = e;
        }
    }
};

class BitReader {
public:
    BitReader(const uint8_t* p, const uint8_t* end) : p_(p), end_(end) {}

    // Tops the buffer up to at least 57 bits; past the scan's end it feeds zero bits.
    inline void Fill() {
        if (n_ > 56)
            return;
        // Fast path: eight bytes without 0xFF at hand.
        if (!atMarker_ && end_ - p_ >= 8) {
            uint64_t w;
            std::memcpy(&w, p_, 8);
            w = __builtin_bswap64(w);
            const uint64_t inv = ~w;
            if (((inv - 0x0101010101010101ULL) & ~inv & 0x8080808080808080ULL) == 0) {
                const int take = (64 - n_) >> 3; // whole bytes that fit
                buf_ |= (w >> (64 - take * 8)) << (64 - n_ - take * 8);
                n_ += take * 8;
                p_ += take;
                return;
            }
        }
        SlowFill();
    }
    void SlowFill() {
        while (n_ <= 56) {
            uint8_t b = 0;
            if (!atMarker_ && p_ < end_) {
                b = *p_;
                if (b == 0xFF) {
                    if (p_ + 1 < end_ && p_[1] == 0x00) {
                        p_ += 2;
                    } else {
                        atMarker_ = true; // p_ stays on the marker
                        b = 0;
                        fake_ += 8;
                    }
                } else {
                    ++p_;
                }
            } else {
                atMarker_ = true;
                fake_ += 8;
            }
            buf_ |= uint64_t{b} << (56 - n_);
            n_ += 8;
        }
    }
    // Makes sure the next kStepBits bits are at hand for one step. A top-up leaves at least 57
    // bits, enough for four steps, so the buffer is topped up every fourth step: a pattern the
    // processor predicts, where a check of the bit count each step it would not.
    inline void BeforeStep() {
        if (--stepsLeft_ < 0) {
            Fill();
            stepsLeft_ = 3;
        }
    }
    // After a read not counted in steps: the next step tops up first.
    void ForgetSteps() { stepsLeft_ = 0; }
    int Bits() const { return n_; }
    // Real (not fed) bits still unread; negative when the data ran out.
    inline int RealBits() const { return n_ - fake_; }
    inline uint32_t Peek(int bits) const { return static_cast<uint32_t>(buf_ >> (64 - bits)); }
    inline void Skip(int bits) {
        buf_ <<= bits;
        n_ -= bits;
    }
    uint32_t Get(int bits) {
        if (bits == 0)
            return 0;
        const uint32_t v = Peek(bits);
        Skip(bits);
        return v;
    }
    bool AtMarker() const { return atMarker_; }
    const uint8_t* Position() const { return p_; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    uint64_t buf_ = 0;
    int n_ = 0;
    int fake_ = 0;
    int stepsLeft_ = 0;
    bool atMarker_ = false;
};

// -1 for a code not in the table.
inline int Decode(BitReader& bits, const HuffTable& t) {
    bits.ForgetSteps();
    // A code and its extra bits take at most 16 + 11 bits.
    if (bits.Bits() < 27)
        bits.Fill();
    const uint16_t e = t.fast[bits.Peek(kFastBits)];
    if (e >> 8) {
        bits.Skip(e >> 8);
        return e & 0xFF;
    }
    for (int len = kFastBits + 1; len <= 16; ++len) {
        const int32_t code = static_cast<int32_t>(bits.Peek(len));
        if (code <= t.maxCode[len]) {
            bits.Skip(len);
            const int32_t index = code + t.valOffset[len];
            return index >= 0 && index < 256 ? t.symbols[index] : -1;
        }
    }
    return -1;
}

struct Component {
    int h = 1, v = 1;
    int blocksW = 0, blocksH = 0; // of the whole component
};

// The frame as the scans need it.
struct Frame {
    Component comps[4];
    int hMax = 1, vMax = 1;
    long width = 0, height = 0;
};

// The Huffman tables and restart interval defined so far.
struct Tables {
    HuffTable dc[4], ac[4];
    unsigned restartInterval = 0;
};

int CeilDiv(long a, long b) {
    return static_cast<int>((a + b - 1) / b);
}

Frame FrameOf(const JpegInfo& info) {
    Frame frame;
    frame.width = info.width;
    frame.height = info.height;
    for (int c = 0; c < info.components; ++c) {
        frame.comps[c].h = info.hSampling[c];
        frame.comps[c].v = info.vSampling[c];
        frame.hMax = std::max(frame.hMax, frame.comps[c].h);
        frame.vMax = std::max(frame.vMax, frame.comps[c].v);
    }
    for (int c = 0; c < info.components; ++c) {
        Component& comp = frame.comps[c];
        comp.blocksW = CeilDiv(CeilDiv(frame.width * comp.h, frame.hMax), 8);
        comp.blocksH = CeilDiv(CeilDiv(frame.height * comp.v, frame.vMax), 8);
    }
    return frame;
}

constexpr char kPastBlockEnd[] = "damaged JPEG data (coefficient past the end of a block)";

// One block's Huffman codes: a DC difference, then AC run/size codes up to the block's end.
// Throws JpegFailure.
inline void CheckBlock(BitReader& bits, const HuffTable& dc, const HuffTable& ac) {
    bits.BeforeStep();
    if (const uint16_t e = dc.step[bits.Peek(kStepBits)]) {
        bits.Skip(StepBits(e));
    } else {
        const int cat = Decode(bits, dc);
        if (cat < 0)
            Refuse(JpegProblem::Damaged, "damaged JPEG data (bad Huffman code)");
        if (cat > 11)
            Refuse(JpegProblem::Damaged, "damaged JPEG data (DC difference out of range)");
        bits.Skip(cat);
    }
    for (int k = 1; k < 64;) {
        bits.BeforeStep();
        // Several symbols at once while they stay inside the block; what does not, and
        // everything unusual, takes the slow path symbol by symbol.
        if (const uint16_t e = ac.run[bits.Peek(kStepBits)]; k + StepReach(e) <= 64) {
            bits.Skip(StepBits(e));
            if (e & kEndsBlock)
                break;
            k += StepMove(e);
            continue;
        }
        const int sym = Decode(bits, ac);
        if (sym < 0)
            Refuse(JpegProblem::Damaged, "damaged JPEG data (bad Huffman code)");
        const int run = sym >> 4, bitsNeeded = sym & 15;
        if (bitsNeeded) {
            k += run;
            if (k > 63 || bitsNeeded > 10)
                Refuse(JpegProblem::Damaged, kPastBlockEnd);
            bits.Skip(bitsNeeded); // Decode() left at least 11 bits
            ++k;
        } else if (run == 15) {
            k += 16;
            if (k > 63)
                Refuse(JpegProblem::Damaged, kPastBlockEnd);
        } else if (run == 0) {
            break;
        } else {
            Refuse(JpegProblem::Damaged, "damaged JPEG data (bad AC symbol)");
        }
    }
}

// Decodes one scan strictly: the components its header `scan` names (of the frame `info`), its
// entropy-coded data from the start of `data`. Returns the length of that data: up to the 0xFF of
// the marker after the scan. Throws JpegFailure.
size_t CheckScan(std::span<const uint8_t> data, const ScanHeader& scan, const JpegInfo& info,
                 const Frame& frame, const Tables& tables) {
    const int n = scan.components;
    struct ScanComp {
        const Component* comp;
        const HuffTable* dc;
        const HuffTable* ac;
    };
    ScanComp sc[4];
    for (int k = 0; k < n; ++k) {
        const int c = info.ComponentIndex(scan.componentIds[k]);
        const int td = scan.dcTables[k], ta = scan.acTables[k];
        if (c < 0 || td > 3 || ta > 3 || !tables.dc[td].defined || !tables.ac[ta].defined)
            RefuseCorrupt("bad scan header");
        sc[k] = {&frame.comps[c], &tables.dc[td], &tables.ac[ta]};
    }
    long mcusX, mcusY;
    if (n == 1) {
        mcusX = sc[0].comp->blocksW;
        mcusY = sc[0].comp->blocksH;
    } else {
        mcusX = CeilDiv(frame.width, 8L * frame.hMax);
        mcusY = CeilDiv(frame.height, 8L * frame.vMax);
    }
    const long mcus = mcusX * mcusY;
    const uint8_t* end = data.data() + data.size();
    BitReader bits(data.data(), end);
    unsigned nextRestart = 0;
    long inInterval = 0;
    for (long m = 0; m < mcus; ++m) {
        for (int k = 0; k < n; ++k) {
            const ScanComp& s = sc[k];
            const int blocks = n == 1 ? 1 : s.comp->h * s.comp->v;
            for (int b = 0; b < blocks; ++b) {
                CheckBlock(bits, *s.dc, *s.ac);
                if (bits.RealBits() < 0)
                    Refuse(JpegProblem::Truncated, "JPEG data is truncated (scan data ends early)");
            }
        }
        ++inInterval;
        const bool last = m + 1 == mcus;
        if (last || (tables.restartInterval && inInterval == long(tables.restartInterval))) {
            bits.Fill();
            if (bits.RealBits() < 0)
                Refuse(JpegProblem::Truncated, "JPEG data is truncated (scan data ends early)");
            if (!bits.AtMarker() || bits.RealBits() >= 8)
                Refuse(JpegProblem::Damaged, "damaged JPEG data (stray bytes before a marker)");
            // The marker the decoding stops at, after any 0xFF fill bytes: a restart marker, or
            // after the last block the marker after the scan.
            const uint8_t* p = bits.Position();
            while (p < end && *p == 0xFF)
                ++p;
            if (p >= end)
                Refuse(JpegProblem::Truncated, "JPEG data is truncated");
            if (last) {
                if (marker::IsRst(*p)) {
                    Refuse(JpegProblem::Damaged,
                           "damaged JPEG data (restart marker after the last block)");
                }
                // Fill bytes before a stuffed zero: the scan's data goes on after its last block.
                if (*p == 0x00)
                    Refuse(JpegProblem::Damaged, "damaged JPEG data (stray bytes before a marker)");
                return static_cast<size_t>(p - 1 - data.data());
            }
            // The rest of the last byte is padding of 1 bits; a decoder that finds
            // anything else there does not see the restart marker.
            const int pad = bits.RealBits();
            if (pad > 0 && bits.Peek(pad) != (uint32_t{1} << pad) - 1) {
                Refuse(JpegProblem::Damaged,
                       "damaged JPEG data (bad padding before a restart marker)");
            }
            if (*p != marker::RST0 + nextRestart) {
                Refuse(JpegProblem::Damaged,
                       "damaged JPEG data (restart marker missing or out of sequence)");
            }
            nextRestart = (nextRestart + 1) & 7;
            inInterval = 0;
            bits = BitReader(p + 1, end);
        }
    }
    return 0; // a scan has at least one block: the last one returns
}

} // namespace

void CheckSequentialScans(std::span<const uint8_t> jpeg, const JpegInfo& info) {
    if (info.sofMarker != marker::SOF0 && info.sofMarker != marker::SOF1)
        return; // not Huffman sequential: libjpeg's check covers it
    const Frame frame = FrameOf(info);
    Tables tables;
    JpegSegments segments(jpeg);
    for (Segment seg; segments.Next(seg);) {
        if (seg.marker == marker::DHT) {
            HuffmanTables read(seg.body);
            HuffmanTableDefinition table;
            while (read.Next(table)) {
                (table.tableClass ? tables.ac : tables.dc)[table.id].Build(
                    table.counts, table.symbols, table.total, table.tableClass == 1);
            }
        } else if (seg.marker == marker::DRI) {
            tables.restartInterval = ReadRestartInterval(seg.body);
        } else if (seg.marker == marker::SOS) {
            segments.ScanDataEnds(
                CheckScan(segments.FromScanData(), ReadScanHeader(seg.body), info, frame, tables));
        }
    }
    if (!segments.ImageEnd())
        Refuse(JpegProblem::Truncated, "JPEG data is truncated");
}

} // namespace j2s
