// Every loop is a template instance per pixel rule; table entries whose
// modes do the same work share one instance (Canon below).
#include "rigkit/blit.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

// Draws pixels between 8-bit and 16-bit surfaces, fills rectangles and span lists, and turns a
// line into spans. A caller picks a kernel from a table by draw mode, and templates fix that mode
// when the loop is compiled. Where pixels go singly, a source type reads the value, Keyed tests it
// and Blend decides on the write. Nothing here clips, so pointers, sizes, skips and phases must
// already describe the visible part. The shared g_RKTranslate is read while a translated draw
// runs, so changing it affects later draws.
std::uint8_t g_RKTranslate[256] = {
#define RK_T4(n) n, n + 1, n + 2, n + 3
#define RK_T16(n) RK_T4(n), RK_T4(n + 4), RK_T4(n + 8), RK_T4(n + 12)
#define RK_T64(n) RK_T16(n), RK_T16(n + 16), RK_T16(n + 32), RK_T16(n + 48)
    RK_T64(0), RK_T64(64), RK_T64(128), RK_T64(192)
#undef RK_T64
#undef RK_T16
#undef RK_T4
};

namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Drawing behind implies the key and ignores XOR; XOR ignores the key.
constexpr int Canon(int m)
{
    // Behind is tested first and so wins over XOR: modes 4, 5, 20 and 21 all become 4, while 17
    // becomes 16.
    if (m & RKMODE_BEHIND)
        return m & (RKMODE_TRANSLATE | RKMODE_BEHIND | RKMODE_STIPPLE);
    if (m & RKMODE_XOR)
        return m & (RKMODE_TRANSLATE | RKMODE_STIPPLE | RKMODE_XOR);
    return m & 15;
}

// The three write rules exclude one another in the same order as in Canon, so Blend takes one
// branch even for a mode that was not reduced first.
template <int M> struct Rule {
    static constexpr bool behind = (M & RKMODE_BEHIND) != 0;
    static constexpr bool xorMode = (M & RKMODE_XOR) != 0 && !behind;
    static constexpr bool key = (M & RKMODE_KEY) != 0 && !behind && !xorMode;
    static constexpr bool translate = (M & RKMODE_TRANSLATE) != 0;
    static constexpr bool stipple = (M & RKMODE_STIPPLE) != 0;
};

// Pixels through memcpy: bitmaps' rows need not be aligned.
template <class T> T Load(const u8* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void Store(u8* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// The blit rule for one destination pixel; skip is the key's zero test.
template <int M, class D> inline void Blend(u8* d, D v, bool skip)
{
    using R = Rule<M>;
    if constexpr (R::behind) {
        // A zero source pixel is left out too, which is how behind implies the key without looking
        // at skip.
        if (Load<D>(d) == 0 && v != 0)
            Store<D>(d, v);
    } else if constexpr (R::xorMode) {
        if (v != 0)
            Store<D>(d, static_cast<D>(Load<D>(d) ^ v));
    } else if constexpr (R::key) {
        if (!skip)
            Store<D>(d, v);
    } else {
        Store<D>(d, v);
    }
}

// Sources: the value drawn for the pixel at s and whether the key skips it.
template <bool Translate> struct From8 {
    using D = u8;
    static constexpr int bytes = 1;
    static D Value(const u8* s, const u16*) { return Translate ? g_RKTranslate[*s] : *s; }
};

template <bool Translate, bool KeyOnIndex> struct From8Remap {
    using D = u16;
    static constexpr int bytes = 1;
    // Translation works on the index, before the colour lookup; the 16-bit result is never
    // translated.
    static D Value(const u8* s, const u16* remap) { return remap[Translate ? g_RKTranslate[*s] : *s]; }
    static constexpr bool keyOnIndex = KeyOnIndex;
};

struct From16 {
    using D = u16;
    static constexpr int bytes = 2;
    static D Value(const u8* s, const u16*) { return Load<u16>(s); }
};

template <class S> constexpr bool KeyOnIndex()
{
    // Only From8Remap has the member, so the other sources fall back to keying on the value.
    if constexpr (requires { S::keyOnIndex; })
        return S::keyOnIndex;
    else
        return false;
}

template <class S> inline bool Keyed(const u8* s, typename S::D v)
{
    // The index test looks at the raw source byte. The value test looks at the final value, so a
    // non-zero index that translates or remaps to 0 is skipped as well.
    return KeyOnIndex<S>() ? *s == 0 : v == 0;
}

template <int M, class S> inline void Pixel(u8* d, const u8* s, const u16* remap)
{
    auto v = S::Value(s, remap);
    Blend<M, typename S::D>(d, v, Keyed<S>(s, v));
}

// Natural size. Dir is the source's direction; Want the stipple parity.
// Copies and keyed copies into 16 bits: single pixels until the destination
// is 4-byte aligned, then two per 32-bit store (keyed: read, merge, write).
template <int M, class S, int Dir> void PairRow(u8*& dst, const u8*& src, int w, const u16* remap)
{
    // Negative when mirrored: src then starts at the rightmost pixel to draw and walks left, while
    // dst still walks right.
    constexpr int step = Dir * S::bytes;
    int x = 0;
    // One pixel is enough to align dst only because 16-bit rows start on even addresses. With w =
    // 4 and dst two bytes past a multiple of 4, this draws one pixel, the loop one pair, and the
    // tail the last pixel.
    if (w > 0 && (reinterpret_cast<std::uintptr_t>(dst) & 3) != 0) {
        Pixel<M, S>(dst, src, remap);
        dst += 2;
        src += step;
        ++x;
    }
    for (; x + 1 < w; x += 2, dst += 4, src += 2 * step) {
        u16 pair[2] = {S::Value(src, remap), S::Value(src + step, remap)};
        if constexpr (M == RKMODE_KEY) {
            const bool k0 = Keyed<S>(src, pair[0]), k1 = Keyed<S>(src + step, pair[1]);
            u16 was[2];
            std::memcpy(was, dst, 4);
            // A skipped pixel gets its old value back, because the 32-bit store below always
            // writes both halves.
            pair[0] = k0 ? was[0] : pair[0];
            pair[1] = k1 ? was[1] : pair[1];
        }
        std::memcpy(dst, pair, 4);
    }
    if (x < w) {
        Pixel<M, S>(dst, src, remap);
        dst += 2;
        src += step;
    }
}

template <int M, class S, int Dir, int Want>
void CopyLoop(u8* dst, const u8* src, int w, int h, int srcSkip, int dstSkip, const u16* remap, int phase)
{
    constexpr int db = static_cast<int>(sizeof(typename S::D));
    // Plain forward copies move whole rows.
    if constexpr (M == 0 && Dir == 1 && (std::is_same_v<S, From16> || std::is_same_v<S, From8<false>>)) {
        // w must not be negative, since the cast to size_t would turn it into a huge count.
        for (int y = 0; y < h; ++y, src += w * db + srcSkip, dst += w * db + dstSkip)
            std::memmove(dst, src, static_cast<std::size_t>(w) * db); // a buffer may copy into itself
        return;
    }
    // PairRow moves both pointers past the row it drew, so only the skips are added here.
    // Mirrored, src has moved left by the row's bytes and srcSkip must make up for that: with 10
    // 16-bit pixels and a stride of 32, it takes 52 to reach the start of the next row.
    if constexpr ((M == 0 || M == RKMODE_KEY) && db == 2) {
        for (int y = 0; y < h; ++y, src += srcSkip, dst += dstSkip)
            PairRow<M, S, Dir>(dst, src, w, remap);
        return;
    }
    for (int y = 0; y < h; ++y) {
        // The phase flips per pixel and again per row, which gives a checkerboard. It must come in
        // as 0 or 1: with phase 1 and Want 1, the first row draws x = 0, 2, 4 and the second x =
        // 1, 3, 5.
        int ph = phase;
        for (int x = 0; x < w; ++x) {
            if (!Rule<M>::stipple || ph == Want)
                Pixel<M, S>(dst, src, remap);
            ph ^= 1;
            dst += db;
            src += Dir * S::bytes;
        }
        src += srcSkip;
        dst += dstSkip;
        phase ^= 1;
    }
}

template <int M, class S>
void CopyMirrorFlag(u8* dst, const u8* src, int w, int h, int srcSkip, int dstSkip, int mirror, int phase)
{
    // The sources used here ignore the remap argument, so null is passed.
    if (mirror)
        CopyLoop<M, S, -1, 1>(dst, src, w, h, srcSkip, dstSkip, nullptr, phase);
    else
        CopyLoop<M, S, 1, 1>(dst, src, w, h, srcSkip, dstSkip, nullptr, phase);
}

// The natural-size 8-into-16 loops take even pixels when stippling, and
// mode 1 alone keys on the index rather than on black.
template <int M, int Dir>
void Copy8To16(u8* dst, const u8* src, int w, int h, int srcSkip, int dstSkip, const u16* remap, int phase)
{
    // Without a colour table the indices have no 16-bit value, so nothing is drawn.
    if (!remap)
        return;
    CopyLoop<M, From8Remap<Rule<M>::translate, M == 1>, Dir, 0>(
        dst, src, w, h, srcSkip, dstSkip, remap, phase);
}

template <int M>
void Stepped8To8(u8* dst, const u8* src, int w, int h, int pixelStep, int rowStep, int dstSkip, int phase)
{
    for (int y = 0; y < h; ++y) {
        int ph = phase;
        for (int x = 0; x < w; ++x) {
            if (!Rule<M>::stipple || ph == 1)
                Pixel<M, From8<Rule<M>::translate>>(dst, src, nullptr);
            ph ^= 1;
            ++dst;
            // With pixelStep equal to the source stride, a destination row reads down a source
            // column. rowStep is added after all w steps and has to undo them: for w = 8 and a
            // stride of 16, the next column to the right needs 1 - 128 = -127.
            src += pixelStep;
        }
        src += rowStep;
        dst += dstSkip;
        phase ^= 1;
    }
}

// 32.32 stepping: whole steps q and a 32-bit fraction whose carry adds one.
struct Stepper {
    int q = 0;
    u32 frac = 0;
    u32 at = 0;
    // to must be above zero, which the loops check first. Stretching 3 pixels to 4 gives q = 0 and
    // frac = 0xC0000000, and the walk reads source pixels 0, 0, 1, 2. The wrapped product leaves
    // in at exactly what that many Step calls would, but the whole pixels passed are lost, so the
    // caller's src must already include them: skipping 2 columns there means starting at source
    // pixel 1.
    Stepper(int from, int to, int skipped)
        : q(from / to)
        , frac(static_cast<u32>((static_cast<u64>(from % to) << 32) / static_cast<u64>(to)))
        , at(static_cast<u32>(static_cast<u64>(frac) * static_cast<u64>(skipped)))
    {
    }
    // 1 when this step carries.
    int Step()
    {
        // The unsigned sum wraps exactly when the fraction passes one, and only then is it smaller
        // than before.
        u32 next = at + frac;
        int carry = next < at ? 1 : 0;
        at = next;
        return carry;
    }
};

template <int M, class S, int DstDir> void ScaledLoop(const RKScaledArgs& a)
{
    using D = typename S::D;
    constexpr int db = static_cast<int>(sizeof(D));
    if (a.fullW <= 0 || a.fullH <= 0)
        return;
    Stepper across(a.srcW, a.fullW, a.clipLeft);
    Stepper down(a.srcH, a.fullH, a.clipTop);
    // The walk down moves either q or q + 1 source rows, so both byte distances are worked out
    // once and the carry picks one. A negative stride works the same way.
    const long rowSteps[2]
        = {static_cast<long>(down.q) * a.srcStride, static_cast<long>(down.q + 1) * a.srcStride};
    const u8* row = a.src;
    u8* dst = a.dst;
    int phase = a.phase;
    for (int y = 0; y < a.h; ++y) {
        const u8* s = row;
        // Each row starts from a fresh copy, so all rows sample the same source columns.
        Stepper x = across;
        int ph = phase;
        for (int i = 0; i < a.w; ++i) {
            if (!Rule<M>::stipple || ph == 1)
                Pixel<M, S>(dst, s, a.remap);
            ph ^= 1;
            // When mirrored, dst starts at the right end of the row and moves left, so dstSkip
            // must cover the row's width as well as the step to the next row.
            dst += DstDir * db;
            s += (x.q + x.Step()) * S::bytes;
        }
        dst += a.dstSkip;
        row += rowSteps[down.Step()];
        phase ^= 1;
    }
}

template <int M, class S> void Scaled(const RKScaledArgs& a)
{
    // Mirroring reverses the writes here, whereas CopyLoop reverses the reads; callers must set up
    // the start pointer and skip to match.
    if (a.mirror)
        ScaledLoop<M, S, -1>(a);
    else
        ScaledLoop<M, S, 1>(a);
}

template <int M, int DstDir> void Scaled8To16(const RKScaledArgs& a)
{
    if (!a.remap)
        return;
    // The direction comes from the table chosen, and a.mirror is not read. The key tests the
    // colour in every mode, so index 0 is drawn when its colour is not 0.
    ScaledLoop<M, From8Remap<Rule<M>::translate, false>, DstDir>(a);
}

template <int M, int DstDir> void SteppedScaledLoop(const RKScaledArgs& a)
{
    if (a.fullW <= 0 || a.fullH <= 0)
        return;
    Stepper across(a.srcH, a.fullW, a.clipLeft); // source rows along x
    Stepper down(a.srcW, a.fullH, a.clipTop); // source columns down
    const u8* column = a.src;
    u8* dst = a.dst;
    int phase = a.phase;
    for (int y = 0; y < a.h; ++y) {
        const u8* s = column;
        Stepper x = across;
        int ph = phase;
        for (int i = 0; i < a.w; ++i) {
            if (!Rule<M>::stipple || ph == 1)
                Pixel<M, From8<Rule<M>::translate>>(dst, s, nullptr);
            ph ^= 1;
            dst += DstDir;
            // Moving along x steps by whole source rows, so the fraction's carry is worth one
            // stride here, while going down it is worth one byte.
            s += static_cast<long>(x.q + x.Step()) * a.srcStride;
        }
        dst += a.dstSkip;
        column += down.q + down.Step();
        phase ^= 1;
    }
}

template <int M> void SteppedScaled8To8(const RKScaledArgs& a)
{
    if (a.mirror)
        SteppedScaledLoop<M, -1>(a);
    else
        SteppedScaledLoop<M, 1>(a);
}

// Fills: behind writes only zero pixels; XOR always applies.
template <int M, class D, bool Translate> void Fill(u8* dst, int dstSkip, int w, int h, u32 colour, int phase)
{
    // Unlike in Rule, behind and XOR may both be set. Only zero pixels then pass the test below,
    // and 0 ^ v is v, so the result equals plain behind.
    constexpr bool behind = (M & RKMODE_BEHIND) != 0;
    constexpr bool xorMode = (M & RKMODE_XOR) != 0;
    constexpr bool stipple = (M & RKMODE_STIPPLE) != 0;
    constexpr int db = static_cast<int>(sizeof(D));
    // Translation uses just the low byte of colour, which keeps the lookup inside the 256 entries.
    const D v = Translate ? static_cast<D>(g_RKTranslate[colour & 0xFF]) : static_cast<D>(colour);
    for (int y = 0; y < h; ++y) {
        if constexpr (!behind && !xorMode && !stipple && db == 1) {
            std::memset(dst, v, static_cast<std::size_t>(w));
            dst += w;
        } else if constexpr (!behind && !xorMode && !stipple) {
            for (int x = 0; x < w; ++x, dst += db)
                Store<D>(dst, v);
        } else {
            int ph = phase;
            for (int x = 0; x < w; ++x, dst += db) {
                if (stipple && ph != 1) {
                    // The phase has to flip before continue, or the rest of the row would be left
                    // out.
                    ph ^= 1;
                    continue;
                }
                ph ^= 1;
                D d = Load<D>(dst);
                if (behind && d != 0)
                    continue;
                Store<D>(dst, xorMode ? static_cast<D>(d ^ v) : v);
            }
        }
        dst += dstSkip;
        phase ^= 1;
    }
}

template <class Kernel, class Make, std::size_t... I>
constexpr RKBlitTable<Kernel> MakeTable(Make make, std::index_sequence<I...>)
{
    return {make.template operator()<static_cast<int>(I)>()...};
}

template <class Kernel, class Make> constexpr RKBlitTable<Kernel> Table(Make make)
{
    return MakeTable<Kernel>(make, std::make_index_sequence<32>{});
}

} // namespace

const RKBlitTable<RKCopyKernel> g_RKBlit16To16 = Table<RKCopyKernel>([]<int M>() -> RKCopyKernel {
    // 16-bit values are not translated: the translate bit only turns the
    // word copies into pixel ones, which the loops are anyway.
    return &CopyMirrorFlag<Canon(M) & ~RKMODE_TRANSLATE, From16>;
});

// Entries with the translate bit are null, for example modes 2, 3 and 18, so that bit must be
// cleared or the entry tested before a call.
const RKBlitTable<RKScaledKernel> g_RKBlit16To16Scaled = Table<RKScaledKernel>([]<int M>() -> RKScaledKernel {
    if constexpr ((M & RKMODE_TRANSLATE) != 0)
        return nullptr;
    else
        return &Scaled<Canon(M), From16>;
});

const RKBlitTable<RKRemapKernel> g_RKBlit8To16
    = Table<RKRemapKernel>([]<int M>() -> RKRemapKernel { return &Copy8To16<Canon(M), 1>; });

const RKBlitTable<RKRemapKernel> g_RKBlit8To16Mirrored
    = Table<RKRemapKernel>([]<int M>() -> RKRemapKernel { return &Copy8To16<Canon(M), -1>; });

const RKBlitTable<RKScaledKernel> g_RKBlit8To16Scaled
    = Table<RKScaledKernel>([]<int M>() -> RKScaledKernel { return &Scaled8To16<Canon(M), 1>; });

const RKBlitTable<RKScaledKernel> g_RKBlit8To16ScaledMirrored
    = Table<RKScaledKernel>([]<int M>() -> RKScaledKernel { return &Scaled8To16<Canon(M), -1>; });

const RKBlitTable<RKCopyKernel> g_RKBlit8To8 = Table<RKCopyKernel>(
    []<int M>() -> RKCopyKernel { return &CopyMirrorFlag<Canon(M), From8<(M & RKMODE_TRANSLATE) != 0>>; });

const RKBlitTable<RKScaledKernel> g_RKBlit8To8Scaled = Table<RKScaledKernel>(
    []<int M>() -> RKScaledKernel { return &Scaled<Canon(M), From8<(M & RKMODE_TRANSLATE) != 0>>; });

const RKBlitTable<RKSteppedKernel> g_RKBlit8To8Stepped
    = Table<RKSteppedKernel>([]<int M>() -> RKSteppedKernel { return &Stepped8To8<Canon(M)>; });

const RKBlitTable<RKScaledKernel> g_RKBlit8To8SteppedScaled
    = Table<RKScaledKernel>([]<int M>() -> RKScaledKernel { return &SteppedScaled8To8<Canon(M)>; });

// Key and translate make no difference to a 16-bit fill, so the 32 entries share 8 instances.
const RKBlitTable<RKFillKernel> g_RKFill16 = Table<RKFillKernel>([]<int M>() -> RKFillKernel {
    return &Fill<M&(RKMODE_BEHIND | RKMODE_STIPPLE | RKMODE_XOR), u16, false>;
});

const RKBlitTable<RKFillKernel> g_RKFill8 = Table<RKFillKernel>([]<int M>() -> RKFillKernel {
    // Translate moves from the mode into its own template argument, because Fill does not look for
    // that bit in M.
    constexpr int m = M & ~RKMODE_KEY;
    return &Fill<m & ~RKMODE_TRANSLATE, u8, (m & RKMODE_TRANSLATE) != 0>;
});

void RKFillSpans8(std::uint8_t* pixels, int stride, const RKSpan* spans, int firstRow, std::uint32_t colour)
{
    if (!pixels)
        return;
    u8* row = pixels + static_cast<long>(stride) * firstRow;
    for (const RKSpan* s = spans; s; s = s->next) {
        // The row moves before the skip test, so a skipped span still counts as a row. Coordinates
        // are not checked against the buffer.
        if (s->flags & RKSPAN_NEXT_ROW)
            row += stride;
        if (!(s->flags & RKSPAN_SKIP))
            std::memset(row + s->x, static_cast<u8>(colour), static_cast<std::size_t>(s->length) + 1);
    }
}

void RKFillSpans16(std::uint8_t* pixels, int stride, const RKSpan* spans, int firstRow, std::uint32_t colour)
{
    if (!pixels)
        return;
    u8* row = pixels + static_cast<long>(stride) * firstRow;
    for (const RKSpan* s = spans; s; s = s->next) {
        if (s->flags & RKSPAN_NEXT_ROW)
            row += stride;
        if (s->flags & RKSPAN_SKIP)
            continue;
        u8* p = row + 2 * s->x;
        // The bound is inclusive because length holds pixels minus one: x = 3 with length 4 paints
        // pixels 3 to 7.
        for (int i = 0; i <= s->length; ++i, p += 2)
            Store<u16>(p, static_cast<u16>(colour));
    }
}

void RKRasteriseLine(RKSpan* first, int x0, int y0, int x1, int y1)
{
    if (!first)
        return;
    // Spans run from the top row down, so the caller's firstRow must be the smaller of the two y
    // values.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int n = y1 - y0 + 1;
    const int dir = x1 >= x0 ? 1 : -1;
    // A signed pixel count including both ends, never 0: x from 0 to 9 gives 10, from 9 to 0 gives
    // -10. Over 4 rows, 10 gives q = 2 and r = 2, so rows hold 2 or 3 pixels.
    const int c = (x1 - x0) + dir;
    const int q = c / n;
    const int r = c % n;
    int length[2];
    int step[2];
    if (q != 0) {
        // Kind 0 is the short run and kind 1 the run one pixel longer. Lengths are stored minus
        // one, steps are not.
        length[0] = std::abs(q) - 1;
        step[0] = q;
        length[1] = r != 0 ? std::abs(q) : length[0];
        step[1] = r != 0 ? q + dir : step[0];
    } else {
        // With fewer columns than rows each row gets one pixel, and kind only says whether x moves
        // for the next row.
        length[0] = length[1] = 0;
        step[0] = 0;
        step[1] = dir;
    }
    const u32 f0 = static_cast<u32>((static_cast<u64>(std::abs(r)) << 32) / static_cast<u64>(n));
    // Rounding up keeps truncation from losing a carry: three times 0x55555555 stops one short of
    // wrapping, three times 0x55555556 wraps.
    const u32 f = f0 + 1;
    int kind = f0 >= 0x80000000u ? 1 : 0;
    u32 error;
    if (q != 0) {
        error = static_cast<u32>((static_cast<u64>(n / 2) << 32) / static_cast<u64>(n)) + f;
    } else {
        const int m = std::abs(x1 - x0) + 1;
        error = static_cast<u32>((static_cast<u64>(m / 2) << 32) / static_cast<u64>(n)) + f;
        // Tells whether the half-step start plus one fraction already reaches a whole column,
        // matching the sum just put in error.
        kind = n <= m + m / 2 ? 1 : 0;
    }
    auto advance = [&]() {
        u32 next = error + f;
        kind = next < error ? 1 : 0;
        error = next;
    };
    RKSpan* s = first;
    if (dir > 0) {
        int x = x0;
        for (int i = 0; i < n; ++i, ++s) {
            *s = RKSpan{RKSPAN_NEXT_ROW, x, length[kind], s + 1};
            // Going right, x moves by this row's own run, so it must change before advance picks
            // the next kind. For 0 to 9 over 4 rows the spans are 0-2, 3-4, 5-7 and 8-9.
            x += step[kind];
            advance();
        }
    } else {
        int x = x0;
        if (q != 0)
            x = x0 + step[kind] + 1;
        else
            error -= f;
        for (int i = 0; i < n; ++i, ++s) {
            *s = RKSpan{RKSPAN_NEXT_ROW, x, length[kind], s + 1};
            // Going left, the next left end depends on the next row's length, so kind must be
            // updated before x moves.
            advance();
            x += step[kind];
        }
    }
    // The loop linked the last node to the one after it, so the list is ended here.
    first[n - 1].next = nullptr;
    // The first span lies on the fill's starting row and must not move down before drawing.
    first[0].flags = 0;
}
