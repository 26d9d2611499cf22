#include "imaging/smoothstretch.h"

#include "imaging/rowblocks.h"

#include "platform/bigbitmap.h"
#include "platform/numeric.h"
#include "platform/pixelmemory.h"
#include "platform/systemerror.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

// The pixel loops are written so that the compiler can vectorise them; each is built
// once for AVX2 and once for the baseline instruction set and the loader picks one.
// Both compute the same integers, so the choice never shows in the output. The
// loader's choice runs before a sanitizer's run-time is set up, which crashes a
// sanitized build at load, so such builds take the baseline loop only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define KW_PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define KW_PIXEL_LOOP
#endif

namespace {

constexpr std::int32_t kWeightOne = 1 << 20;           // cubic weights: 1/2^20
constexpr std::int32_t kEnlargeRound = 1 << 19;
constexpr std::int32_t kEnlargeMax = 255 * kWeightOne;  // 267386880
constexpr std::uint32_t kCoverOne = 1u << 18;          // reduction coverage: 1/2^18
constexpr std::uint64_t kReduceRound = 1u << 17;
constexpr int kNormShift = 40;                         // coverage 2^18 x norm 2^22

std::mutex tickMutex;
TStretchTicks tickSource;

std::int64_t Ticks() {
    {
        std::lock_guard<std::mutex> lock(tickMutex);
        if (tickSource)
            return tickSource();
    }
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The 50-ms clock of the progress reports: a report of 0 only restarts it; any other
// percentage reaches the routine only when 50 ms have passed since the last report.
class ProgressClock {
public:
    explicit ProgressClock(const TStretchProgress& routine) : routine_(routine) {
        if (routine_)
            last_ = Ticks();
    }

    void Report(int percent) {
        if (!routine_)
            return;
        const std::int64_t now = Ticks();
        if (percent == 0) {
            last_ = now;
            return;
        }
        if (now - last_ >= 50) {
            routine_(percent);
            last_ = now;
        }
    }

    // done of total steps mapped onto base..base + 50; a pass of one step reports base.
    void ReportStep(std::int64_t done, std::int64_t total, int base) {
        if (!routine_)
            return;
        Report(base + (total > 0 ? static_cast<int>(done * 50 / total) : 0));
    }

private:
    const TStretchProgress& routine_;
    std::int64_t last_ = 0;
};

// Position of target index i in source units for an enlargement: (S - 1) x i / (T - 1),
// the product taken in integers and divided in extended precision.
struct CubicTap {
    std::int32_t base;  // index of the first of the four source samples (may be -1)
    std::array<std::int32_t, 4> w;
    bool identity;      // fraction 0: the weights are 0, 1, 0, 0
};

CubicTap EnlargeTap(std::int32_t sourceSize, std::int32_t targetSize, std::int32_t i) {
    const Real p = static_cast<Real>(static_cast<std::int64_t>(sourceSize - 1) * i) /
                   static_cast<Real>(targetSize - 1);
    const std::int64_t whole = Trunc64(p);
    const Real f = p - static_cast<Real>(whole);
    CubicTap tap;
    tap.base = static_cast<std::int32_t>(whole) - 1;
    tap.w = ComputeCubicWeights(kWeightOne, f + 1.0L);
    tap.identity = tap.w[0] == 0 && tap.w[1] == kWeightOne && tap.w[2] == 0 && tap.w[3] == 0;
    return tap;
}

inline std::uint8_t ClampEnlarged(std::int32_t acc) {
    if (acc < 0)
        return 0;
    if (acc > kEnlargeMax)
        return 255;
    return static_cast<std::uint8_t>(acc >> 20);
}

// Area positions for a reduction: p_k = S x k / T, split into the whole source index and
// the covered fraction of the next pixel in 1/2^18.
struct AreaEdge {
    std::int32_t index;
    std::uint32_t frac;
};

AreaEdge ReduceEdge(std::int32_t sourceSize, std::int32_t targetSize, std::int32_t k) {
    const Real p = static_cast<Real>(static_cast<std::int64_t>(sourceSize) * k) / static_cast<Real>(targetSize);
    const std::int64_t whole = Trunc64(p);
    const Real f = p - static_cast<Real>(whole);
    return {static_cast<std::int32_t>(whole), static_cast<std::uint32_t>(Trunc64(f * static_cast<Real>(kCoverOne) + 0.5L))};
}

std::uint32_t ReduceNorm(std::int32_t sourceSize, std::int32_t targetSize) {
    const Real ratio = static_cast<Real>(sourceSize) / static_cast<Real>(targetSize);
    return static_cast<std::uint32_t>(Trunc64((1.0L / ratio) * 4194304.0L + 0.5L));
}

// (acc x norm) >> 40 is the average; it stays below 256 except for reductions by more
// than some 30000 times, where the rounding of the norm could carry it over: cap it
// rather than let white wrap round to black.
inline std::uint8_t Normalise(std::uint64_t acc, std::uint32_t norm) {
    const std::uint64_t v = (acc * norm) >> kNormShift;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// ---- Width enlargement ----------------------------------------------------------

struct WidthTap {
    std::int32_t off[4];  // byte offsets of the four source pixels in the row
    std::int32_t w[4];
};

KW_PIXEL_LOOP
void EnlargeRow(const std::uint8_t* in, std::uint8_t* out, const WidthTap* taps, std::int32_t count) {
    for (std::int32_t x = 0; x < count; ++x) {
        const WidthTap& t = taps[x];
        const std::uint8_t* a = in + t.off[0];
        const std::uint8_t* b = in + t.off[1];
        const std::uint8_t* c = in + t.off[2];
        const std::uint8_t* d = in + t.off[3];
        std::uint8_t* o = out + 3 * static_cast<std::int64_t>(x);
        for (int ch = 0; ch < 3; ++ch) {
            const std::int32_t acc = kEnlargeRound + a[ch] * t.w[0] + b[ch] * t.w[1] + c[ch] * t.w[2] + d[ch] * t.w[3];
            o[ch] = ClampEnlarged(acc);
        }
    }
}

void EnlargeWidth(const TBgrConstView& s, const TBgrView& t, ProgressClock& progress) {
    progress.Report(0);
    const std::int32_t last = s.Width - 1;
    std::vector<WidthTap> taps(static_cast<std::size_t>(t.Width));
    for (std::int32_t x = 0; x < t.Width; ++x) {
        const CubicTap tap = EnlargeTap(s.Width, t.Width, x);
        for (int i = 0; i < 4; ++i) {
            const std::int32_t k = std::clamp(tap.base + i, 0, last);
            taps[x].off[i] = 3 * k;
            taps[x].w[i] = tap.w[i];
        }
    }
    ForRowBlocks(t.Height, 3 * static_cast<std::int64_t>(t.Width), [&](std::int32_t begin, std::int32_t end, bool first) {
        for (std::int32_t y = begin; y < end; ++y) {
            EnlargeRow(s.Row(y), t.Row(y), taps.data(), t.Width);
            if (first)
                progress.ReportStep(y + 1, end, 0);
        }
    });
}

// ---- Height enlargement ---------------------------------------------------------

KW_PIXEL_LOOP
void EnlargeRows(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b, const std::uint8_t* __restrict c,
                 const std::uint8_t* __restrict d, std::uint8_t* __restrict out, std::int64_t bytes,
                 std::int32_t w0, std::int32_t w1, std::int32_t w2, std::int32_t w3) {
    for (std::int64_t i = 0; i < bytes; ++i) {
        std::int32_t acc = kEnlargeRound + a[i] * w0 + b[i] * w1 + c[i] * w2 + d[i] * w3;
        acc >>= 20;  // arithmetic: a negative sum stays negative and is cut to 0
        out[i] = static_cast<std::uint8_t>(acc < 0 ? 0 : (acc > 255 ? 255 : acc));
    }
}

// Row y of a picture sourceHeight rows high enlarged to targetHeight rows, `bytes` wide,
// from the source rows that row(k) gives. The whole picture and a band of it take their
// rows from here alike, so a band is byte for byte the rows of the whole.
template <typename SourceRow>
void EnlargeHeightRow(std::int32_t sourceHeight, std::int32_t targetHeight, std::int32_t y, const SourceRow& row,
                      std::uint8_t* out, std::int64_t bytes) {
    const std::int32_t last = sourceHeight - 1;
    const CubicTap tap = EnlargeTap(sourceHeight, targetHeight, y);
    if (tap.identity) {
        std::memcpy(out, row(std::clamp(tap.base + 1, 0, last)), static_cast<std::size_t>(bytes));
        return;
    }
    const std::uint8_t* r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = row(std::clamp(tap.base + i, 0, last));
    EnlargeRows(r[0], r[1], r[2], r[3], out, bytes, tap.w[0], tap.w[1], tap.w[2], tap.w[3]);
}

void EnlargeHeight(const TBgrConstView& s, const TBgrView& t, ProgressClock& progress) {
    progress.Report(50);
    const std::int64_t bytes = 3 * static_cast<std::int64_t>(t.Width);
    const auto row = [&s](std::int32_t k) { return s.Row(k); };
    ForRowBlocks(t.Height, bytes, [&](std::int32_t begin, std::int32_t end, bool first) {
        for (std::int32_t y = begin; y < end; ++y) {
            EnlargeHeightRow(s.Height, t.Height, y, row, t.Row(y), bytes);
            if (first)
                progress.ReportStep(y + 1, end, 50);
        }
    });
}

// ---- Width reduction ------------------------------------------------------------

struct Span {
    std::int32_t left;        // first source pixel, counted by leftWeight (0 when not at all)
    std::uint32_t leftWeight;
    std::int32_t right;       // last source pixel, counted by rightWeight (0: not read)
    std::uint32_t rightWeight;
};

// The spans of a reduction of `sourceSize` to `targetSize`: target pixel i covers the
// source from p_i to p_(i+1).
std::vector<Span> ReduceSpans(std::int32_t sourceSize, std::int32_t targetSize) {
    std::vector<Span> spans(static_cast<std::size_t>(targetSize));
    AreaEdge left{0, 0};
    for (std::int32_t i = 0; i < targetSize; ++i) {
        const AreaEdge right = ReduceEdge(sourceSize, targetSize, i + 1);
        spans[i].left = left.index;
        spans[i].leftWeight = left.frac != kCoverOne ? kCoverOne - left.frac : 0;
        spans[i].right = right.index;
        spans[i].rightWeight = right.frac;
        left = right;
    }
    return spans;
}

KW_PIXEL_LOOP
void ReduceRow(const std::uint8_t* in, std::uint8_t* out, const Span* spans, std::int32_t count, std::uint32_t norm) {
    for (std::int32_t x = 0; x < count; ++x) {
        const Span& sp = spans[x];
        const std::uint8_t* l = in + 3 * static_cast<std::int64_t>(sp.left);
        std::uint32_t inner[3] = {0, 0, 0};
        for (std::int32_t k = sp.left + 1; k < sp.right; ++k) {
            const std::uint8_t* px = in + 3 * static_cast<std::int64_t>(k);
            inner[0] += px[0];
            inner[1] += px[1];
            inner[2] += px[2];
        }
        std::uint8_t* o = out + 3 * static_cast<std::int64_t>(x);
        for (int ch = 0; ch < 3; ++ch) {
            std::uint64_t acc = kReduceRound + static_cast<std::uint64_t>(l[ch]) * sp.leftWeight +
                                (static_cast<std::uint64_t>(inner[ch]) << 18);
            if (sp.rightWeight != 0)
                acc += static_cast<std::uint64_t>(in[3 * static_cast<std::int64_t>(sp.right) + ch]) * sp.rightWeight;
            o[ch] = Normalise(acc, norm);
        }
    }
}

// ---- Height reduction -----------------------------------------------------------

KW_PIXEL_LOOP
void AddRow(std::uint32_t* __restrict sum, const std::uint8_t* __restrict row, std::int64_t bytes) {
    for (std::int64_t i = 0; i < bytes; ++i)
        sum[i] += row[i];
}

KW_PIXEL_LOOP
void FinishRows(const std::uint32_t* __restrict inner, const std::uint8_t* __restrict top, std::uint32_t topWeight,
                const std::uint8_t* __restrict bottom, std::uint32_t bottomWeight, std::uint8_t* __restrict out,
                std::int64_t bytes, std::uint32_t norm) {
    for (std::int64_t i = 0; i < bytes; ++i) {
        const std::uint64_t acc = kReduceRound + static_cast<std::uint64_t>(top[i]) * topWeight +
                                  (static_cast<std::uint64_t>(inner[i]) << 18) +
                                  static_cast<std::uint64_t>(bottom[i]) * bottomWeight;
        out[i] = Normalise(acc, norm);
    }
}

// The row of a height reduction that covers the source rows of sp, `bytes` wide, from the
// rows that row(k) gives; inner is room for `bytes` sums. Shared by the whole picture and
// a band of it, as EnlargeHeightRow is.
template <typename SourceRow>
void ReduceHeightRow(const Span& sp, const SourceRow& row, std::vector<std::uint32_t>& inner, std::uint8_t* out,
                     std::int64_t bytes, std::uint32_t norm) {
    std::fill(inner.begin(), inner.end(), 0u);
    for (std::int32_t k = sp.left + 1; k < sp.right; ++k)
        AddRow(inner.data(), row(k), bytes);
    // A bottom edge without coverage is not read (it may be one past the last row).
    const std::uint8_t* bottom = sp.rightWeight != 0 ? row(sp.right) : row(sp.left);
    FinishRows(inner.data(), row(sp.left), sp.leftWeight, bottom, sp.rightWeight, out, bytes, norm);
}

void ReduceHeight(const TBgrConstView& s, const TBgrView& t, ProgressClock& progress) {
    progress.Report(0);
    const std::uint32_t norm = ReduceNorm(s.Height, t.Height);
    const std::vector<Span> spans = ReduceSpans(s.Height, t.Height);
    const std::int64_t bytes = 3 * static_cast<std::int64_t>(t.Width);
    const auto row = [&s](std::int32_t k) { return s.Row(k); };
    ForRowBlocks(t.Height, bytes * (s.Height / t.Height), [&](std::int32_t begin, std::int32_t end, bool first) {
        std::vector<std::uint32_t> inner(static_cast<std::size_t>(bytes));
        for (std::int32_t y = begin; y < end; ++y) {
            ReduceHeightRow(spans[y], row, inner, t.Row(y), bytes, norm);
            if (first)
                progress.ReportStep(y + 1, end, 50);
        }
    });
}

// ---- Both sides reduced ---------------------------------------------------------
//
// The width pass is run one source row at a time and each reduced row goes straight
// into the height sums, so the half-reduced picture never exists. The bytes are those
// of the two separate passes: every reduced row is rounded to bytes exactly as the
// width pass rounds it before the height pass sees it.
//
// The width reduction reads every target pixel through a fixed number of taps: the
// source pixels from `first`, each with its coverage (the partly covered edges their
// fraction, the inner pixels 2^18, taps past the span 0). The sum is the same integer
// as edge + inner + edge, and a fixed tap count leaves no data-dependent branch.

struct WidthTaps {
    std::int32_t count = 0;              // taps per target pixel
    std::int32_t wide = 0;               // target pixels whose taps end before the row's last pixel
    std::vector<std::int32_t> first;     // byte offset of the first tap's pixel
    std::vector<std::uint32_t> weights;  // count weights per target pixel
};

// Wider spans fall back to the per-pixel loop: with at most this many taps of at most
// 255 x 2^18 each, the sum and its rounding term stay within 32 bits.
constexpr std::int32_t kMaxTaps = 64;

WidthTaps MakeWidthTaps(const std::vector<Span>& spans, std::int32_t sourceWidth) {
    WidthTaps taps;
    for (const Span& sp : spans)
        taps.count = std::max(taps.count, (sp.rightWeight != 0 ? sp.right : sp.right - 1) - sp.left + 1);
    if (taps.count > kMaxTaps)
        return {};
    const std::size_t n = spans.size();
    taps.first.resize(n);
    taps.weights.assign(n * static_cast<std::size_t>(taps.count), 0u);
    for (std::size_t x = 0; x < n; ++x) {
        const Span& sp = spans[x];
        // Taps never reach past the row: a span near the end starts its taps earlier,
        // the extra ones weighing 0.
        const std::int32_t start = std::min(sp.left, sourceWidth - taps.count);
        std::uint32_t* w = taps.weights.data() + x * static_cast<std::size_t>(taps.count);
        w[sp.left - start] = sp.leftWeight;
        for (std::int32_t k = sp.left + 1; k < sp.right; ++k)
            w[k - start] = kCoverOne;
        if (sp.rightWeight != 0)
            w[sp.right - start] = sp.rightWeight;
        taps.first[x] = 3 * start;
        if (start + taps.count < sourceWidth)
            taps.wide = static_cast<std::int32_t>(x) + 1;
    }
    return taps;
}

// Four channels side by side: blue, green, red and a byte that is thrown away.
using Lanes = std::uint32_t __attribute__((vector_size(16)));

// One reduced row: written as bytes (Sum = nullptr) or added to Sum. Each tap reads four
// bytes (the pixel and the next pixel's blue, whose sum is thrown away) so that the
// three channels are summed side by side; the pixels whose taps reach the row's last
// pixel are left to the three-byte loop, which reads nothing past it.
template <int Taps>
KW_PIXEL_LOOP void ReduceRowTaps(const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
                                 std::uint32_t* __restrict sum, const std::int32_t* __restrict first,
                                 const std::uint32_t* __restrict weights, std::int32_t taps, std::int32_t count,
                                 std::int32_t wideCount, std::uint32_t norm) {
    const std::int32_t n = Taps > 0 ? Taps : taps;
    std::int32_t x = 0;
    for (; x < wideCount; ++x) {
        const std::uint8_t* p = in + first[x];
        const std::uint32_t* w = weights + static_cast<std::int64_t>(x) * n;
        Lanes a = {kReduceRound, kReduceRound, kReduceRound, kReduceRound};
        for (std::int32_t j = 0; j < n; ++j) {
            std::uint32_t word;
            std::memcpy(&word, p + 3 * j, sizeof word);
            const Lanes b = (Lanes{word, word, word, word} >> Lanes{0, 8, 16, 24}) & 0xFF;
            a += b * w[j];
        }
        const std::int64_t o = 3 * static_cast<std::int64_t>(x);
        if (sum) {
            for (int c = 0; c < 3; ++c)
                sum[o + c] += Normalise(a[c], norm);
        } else {
            for (int c = 0; c < 3; ++c)
                out[o + c] = Normalise(a[c], norm);
        }
    }
    for (; x < count; ++x) {
        const std::uint8_t* p = in + first[x];
        const std::uint32_t* w = weights + static_cast<std::int64_t>(x) * n;
        std::uint32_t a[3] = {kReduceRound, kReduceRound, kReduceRound};
        for (std::int32_t j = 0; j < n; ++j)
            for (int c = 0; c < 3; ++c)
                a[c] += p[3 * j + c] * w[j];
        const std::int64_t o = 3 * static_cast<std::int64_t>(x);
        if (sum) {
            for (int c = 0; c < 3; ++c)
                sum[o + c] += Normalise(a[c], norm);
        } else {
            for (int c = 0; c < 3; ++c)
                out[o + c] = Normalise(a[c], norm);
        }
    }
}

class RowReducer {
public:
    RowReducer(const TBgrConstView& s, std::int32_t targetWidth)
        : spans_(ReduceSpans(s.Width, targetWidth)), taps_(MakeWidthTaps(spans_, s.Width)),
          norm_(ReduceNorm(s.Width, targetWidth)), width_(targetWidth) {}

    void Reduce(const std::uint8_t* in, std::uint8_t* out) const { Run(in, out, nullptr); }

    // Adds the reduced row to Sum; Scratch holds it when the fallback needs it.
    void Add(const std::uint8_t* in, std::uint32_t* sum, std::uint8_t* scratch) const {
        if (taps_.count == 0) {
            ReduceRow(in, scratch, spans_.data(), width_, norm_);
            AddRow(sum, scratch, 3 * static_cast<std::int64_t>(width_));
        } else {
            Run(in, nullptr, sum);
        }
    }

private:
    void Run(const std::uint8_t* in, std::uint8_t* out, std::uint32_t* sum) const {
        const std::int32_t* first = taps_.first.data();
        const std::uint32_t* w = taps_.weights.data();
        switch (taps_.count) {
        case 0:
            ReduceRow(in, out, spans_.data(), width_, norm_);
            break;
        case 2: ReduceRowTaps<2>(in, out, sum, first, w, 2, width_, taps_.wide, norm_); break;
        case 3: ReduceRowTaps<3>(in, out, sum, first, w, 3, width_, taps_.wide, norm_); break;
        case 4: ReduceRowTaps<4>(in, out, sum, first, w, 4, width_, taps_.wide, norm_); break;
        case 5: ReduceRowTaps<5>(in, out, sum, first, w, 5, width_, taps_.wide, norm_); break;
        case 6: ReduceRowTaps<6>(in, out, sum, first, w, 6, width_, taps_.wide, norm_); break;
        case 7: ReduceRowTaps<7>(in, out, sum, first, w, 7, width_, taps_.wide, norm_); break;
        case 8: ReduceRowTaps<8>(in, out, sum, first, w, 8, width_, taps_.wide, norm_); break;
        default: ReduceRowTaps<0>(in, out, sum, first, w, taps_.count, width_, taps_.wide, norm_); break;
        }
    }

    std::vector<Span> spans_;
    WidthTaps taps_;
    std::uint32_t norm_;
    std::int32_t width_;
};

void ReduceWidth(const TBgrConstView& s, const TBgrView& t, ProgressClock& progress) {
    progress.Report(0);
    const RowReducer rows(s, t.Width);
    ForRowBlocks(t.Height, 3 * static_cast<std::int64_t>(s.Width), [&](std::int32_t begin, std::int32_t end, bool first) {
        for (std::int32_t y = begin; y < end; ++y) {
            rows.Reduce(s.Row(y), t.Row(y));
            if (first)
                progress.ReportStep(y + 1, end, 0);
        }
    });
}

// Both sides shrink and nobody watches the progress: one pass, without the picture
// reduced in width only. Every output byte is that of ReduceWidth then ReduceHeight.
void ReduceBoth(const TBgrConstView& s, const TBgrView& t) {
    const RowReducer rows(s, t.Width);
    const std::uint32_t norm = ReduceNorm(s.Height, t.Height);
    const std::vector<Span> spans = ReduceSpans(s.Height, t.Height);
    const std::int64_t bytes = 3 * static_cast<std::int64_t>(t.Width);
    ForRowBlocks(t.Height, 3 * static_cast<std::int64_t>(s.Width) * (s.Height / t.Height),
                 [&](std::int32_t begin, std::int32_t end, bool) {
        std::vector<std::uint32_t> inner(static_cast<std::size_t>(bytes));
        std::vector<std::uint8_t> top(static_cast<std::size_t>(bytes)), bottom(top.size()), scratch(top.size());
        std::int32_t topRow = -1;  // the source row whose reduction `top` holds
        for (std::int32_t y = begin; y < end; ++y) {
            const Span& sp = spans[y];
            if (topRow != sp.left) {
                rows.Reduce(s.Row(sp.left), top.data());
                topRow = sp.left;
            }
            std::fill(inner.begin(), inner.end(), 0u);
            for (std::int32_t k = sp.left + 1; k < sp.right; ++k)
                rows.Add(s.Row(k), inner.data(), scratch.data());
            // A bottom edge without coverage is not read (it may be one past the last row);
            // one with coverage is the next target row's top edge.
            const std::uint8_t* bottomRow = top.data();
            if (sp.rightWeight != 0) {
                rows.Reduce(s.Row(sp.right), bottom.data());
                bottomRow = bottom.data();
            }
            FinishRows(inner.data(), top.data(), sp.leftWeight, bottomRow, sp.rightWeight, t.Row(y), bytes, norm);
            if (sp.rightWeight != 0) {
                std::swap(top, bottom);
                topRow = sp.right;
            }
        }
    });
}

void CopyRows(const TBgrConstView& s, const TBgrView& t) {
    const std::size_t bytes = 3 * static_cast<std::size_t>(t.Width);
    for (std::int32_t y = 0; y < t.Height; ++y)
        std::memcpy(t.Row(y), s.Row(y), bytes);
}

void WidthPass(const TBgrConstView& s, const TBgrView& t, ProgressClock& progress) {
    if (s.Width < t.Width)
        EnlargeWidth(s, t, progress);
    else
        ReduceWidth(s, t, progress);
}

void HeightPass(const TBgrConstView& s, const TBgrView& t, ProgressClock& progress) {
    if (s.Height < t.Height)
        EnlargeHeight(s, t, progress);
    else
        ReduceHeight(s, t, progress);
}

}  // namespace

std::array<std::int32_t, 4> ComputeCubicWeights(std::int32_t scale, long double t) {
    // Evaluated left to right in extended precision exactly as written: the results are
    // fixed to the unit, so neither the order nor the constants may be "simplified".
    constexpr long double sixth = 1.0L / 6.0L;
    const long double s = static_cast<long double>(scale);
    std::array<std::int32_t, 4> w;
    w[0] = Trunc((t - 1.0L) * (t - 2.0L) * (t - 3.0L) * (-sixth) * s + 0.5L);
    w[1] = Trunc((t - 0.0L) * (t - 2.0L) * (t - 3.0L) * 0.5L * s + 0.5L);
    w[2] = Trunc((t - 0.0L) * (t - 1.0L) * (t - 3.0L) * (-0.5L) * s + 0.5L);
    w[3] = Trunc((t - 0.0L) * (t - 1.0L) * (t - 2.0L) * sixth * s + 0.5L);
    return w;
}

void SmoothStretchView(const TBgrConstView& source, const TBgrView& target, const TStretchProgress& progress) {
    if (target.Width < 1 || target.Height < 1)
        throw EStretchSize(PictureSizeText(target.Width, target.Height));
    if (source.Width < 1 || source.Height < 1)
        throw EStretchSize(PictureSizeText(source.Width, source.Height));
    ProgressClock clock(progress);
    const bool widthChanges = source.Width != target.Width;
    const bool heightChanges = source.Height != target.Height;
    // With a progress routine the two passes run apart, so the reports rise to 50 in the
    // width pass and on to 100 in the height pass.
    if (source.Width > target.Width && source.Height > target.Height && !progress) {
        ReduceBoth(source, target);
    } else if (widthChanges && heightChanges) {
        const std::int64_t stride = (3 * static_cast<std::int64_t>(target.Width) + 3) & ~std::int64_t{3};
        const TPixelMemory work = AllocatePixelMemory(static_cast<std::size_t>(stride * source.Height));
        const TBgrView middle{work.get(), target.Width, source.Height, stride};
        WidthPass(source, middle, clock);
        HeightPass(middle, target, clock);
    } else if (widthChanges) {
        WidthPass(source, target, clock);
    } else if (heightChanges) {
        HeightPass(source, target, clock);
    } else {
        CopyRows(source, target);
    }
}

void SmoothStretchBand(const TBgrConstView& source, std::int32_t targetWidth, std::int32_t targetHeight,
                       std::int32_t firstRow, const TBgrView& band) {
    if (targetWidth < 1 || targetHeight < 1)
        throw EStretchSize(PictureSizeText(targetWidth, targetHeight));
    if (source.Width < 1 || source.Height < 1)
        throw EStretchSize(PictureSizeText(source.Width, source.Height));
    if (band.Width != targetWidth || band.Height < 1 || firstRow < 0 ||
        std::int64_t(firstRow) + band.Height > targetHeight)
        throw EStretchSize(QStringLiteral("Stretch band of %1 rows from row %2").arg(band.Height).arg(firstRow));
    const std::int32_t lastRow = firstRow + band.Height - 1;
    const std::int32_t lastSource = source.Height - 1;

    // The source rows the band's rows read, as the height pass reads them.
    std::int32_t from = firstRow, to = lastRow;
    std::vector<Span> spans;
    if (source.Height < targetHeight) {
        from = std::clamp(EnlargeTap(source.Height, targetHeight, firstRow).base, 0, lastSource);
        to = std::clamp(EnlargeTap(source.Height, targetHeight, lastRow).base + 3, 0, lastSource);
    } else if (source.Height > targetHeight) {
        spans = ReduceSpans(source.Height, targetHeight);
        from = spans[size_t(firstRow)].left;
        to = from;
        for (std::int32_t y = firstRow; y <= lastRow; ++y) {
            const Span& sp = spans[size_t(y)];
            to = std::max(to, sp.rightWeight != 0 ? sp.right : std::max(sp.left, sp.right - 1));
        }
        to = std::min(to, lastSource);
    }

    // Those rows at the target width (the source itself when the width stays).
    const TBgrConstView rows(source.Row(from), source.Width, to - from + 1, source.Stride);
    const TStretchProgress none;
    ProgressClock clock(none);
    TPixelMemory work;
    TBgrConstView middle = rows;
    if (source.Width != targetWidth) {
        const std::int64_t stride = (3 * static_cast<std::int64_t>(targetWidth) + 3) & ~std::int64_t{3};
        work = AllocatePixelMemory(static_cast<std::size_t>(stride * rows.Height));
        const TBgrView widened{work.get(), targetWidth, rows.Height, stride};
        WidthPass(rows, widened, clock);
        middle = widened;
    }
    // Row k of the source at the target width.
    const auto at = [&](std::int32_t k) { return middle.Row(k - from); };
    const std::int64_t bytes = 3 * static_cast<std::int64_t>(targetWidth);

    if (source.Height == targetHeight) {
        for (std::int32_t y = firstRow; y <= lastRow; ++y)
            std::memcpy(band.Row(y - firstRow), at(y), static_cast<std::size_t>(bytes));
    } else if (source.Height < targetHeight) {
        for (std::int32_t y = firstRow; y <= lastRow; ++y)
            EnlargeHeightRow(source.Height, targetHeight, y, at, band.Row(y - firstRow), bytes);
    } else {
        const std::uint32_t norm = ReduceNorm(source.Height, targetHeight);
        std::vector<std::uint32_t> inner(static_cast<std::size_t>(bytes));
        for (std::int32_t y = firstRow; y <= lastRow; ++y)
            ReduceHeightRow(spans[size_t(y)], at, inner, band.Row(y - firstRow), bytes, norm);
    }
}

void SmoothStretchWithProgress(QImage& bitmap, std::int32_t newWidth, std::int32_t newHeight,
                               const TStretchProgress& progress) {
    if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0)
        return;
    if (bitmap.format() != QImage::Format_BGR888) {
        QImage converted = bitmap.convertToFormat(QImage::Format_BGR888);
        if (converted.isNull())
            throw EOutOfMemory(PictureMemoryText(bitmap.width(), bitmap.height()));
        bitmap = std::move(converted);
    }
    if (bitmap.width() == newWidth && bitmap.height() == newHeight)
        return;
    if (newWidth < 1 || newHeight < 1)
        throw EStretchSize(PictureSizeText(newWidth, newHeight));
    QImage result = NewBgrImage(newWidth, newHeight);
    const QImage& source = bitmap;
    SmoothStretchView(BgrViewOf(source), BgrViewOf(result), progress);
    result.setDotsPerMeterX(bitmap.dotsPerMeterX());
    result.setDotsPerMeterY(bitmap.dotsPerMeterY());
    bitmap = std::move(result);
}

void SmoothStretch(QImage& bitmap, std::int32_t newWidth, std::int32_t newHeight) {
    SmoothStretchWithProgress(bitmap, newWidth, newHeight, {});
}

void SmoothStretchWithProgress(TBigBitmap& bitmap, std::int32_t newWidth, std::int32_t newHeight,
                               const TStretchProgress& progress) {
    if (bitmap.Width() == 0 || bitmap.Height() == 0)
        return;
    if (bitmap.Width() == newWidth && bitmap.Height() == newHeight)
        return;
    if (newWidth < 1 || newHeight < 1)
        throw EStretchSize(PictureSizeText(newWidth, newHeight));
    TBigBitmap result(newWidth, newHeight);
    const TBigBitmap& source = bitmap;
    SmoothStretchView(TBgrConstView(source.GetScanline(0), source.Width(), source.Height(), source.BytesPerLine()),
                      TBgrView{result.GetScanline(0), newWidth, newHeight, result.BytesPerLine()}, progress);
    bitmap.Assign(result);
}

void SmoothStretch(TBigBitmap& bitmap, std::int32_t newWidth, std::int32_t newHeight) {
    SmoothStretchWithProgress(bitmap, newWidth, newHeight, {});
}

int SetStretchThreads(int threads) {
    return SetPixelThreads(threads);
}

TStretchTicks SetStretchTickSource(TStretchTicks ticks) {
    std::lock_guard<std::mutex> lock(tickMutex);
    std::swap(tickSource, ticks);
    return ticks;
}
