#pragma once
// The pixel loops under the drawing buffers: twelve tables of 32 kernels,
// one entry per draw mode, so a draw picks its loop once and no loop tests
// the mode per pixel. Pointers are byte addresses; skips and steps bytes.

#include <array>
#include <cstdint>

// Draw-mode bits, from the destination buffer's flags.
inline constexpr int RKMODE_KEY = 1;
inline constexpr int RKMODE_TRANSLATE = 2;
inline constexpr int RKMODE_BEHIND = 4;
inline constexpr int RKMODE_STIPPLE = 8;
inline constexpr int RKMODE_XOR = 16;

// dst, src, w, h, source skip, destination skip, mirror (read the source
// right to left), stipple phase.
using RKCopyKernel = void (*)(std::uint8_t*, const std::uint8_t*, int, int, int, int, int, int);
// The same with the remap table in place of the mirror flag.
using RKRemapKernel
    = void (*)(std::uint8_t*, const std::uint8_t*, int, int, int, int, const std::uint16_t*, int);
// dst, src, w, h, source step per pixel, source step per row end,
// destination skip, stipple phase.
using RKSteppedKernel = void (*)(std::uint8_t*, const std::uint8_t*, int, int, int, int, int, int);

// The scaled kinds' sixteen values, in their order.
struct RKScaledArgs {
    const std::uint8_t* src = nullptr;
    int srcStride = 0; // negative reads upwards
    int srcVisibleW = 0; // not used by the loops
    int srcVisibleH = 0;
    int srcW = 0; // SW
    int srcH = 0; // SH
    std::uint8_t* dst = nullptr;
    int dstSkip = 0;
    int w = 0; // visible
    int h = 0;
    int fullW = 0; // W
    int fullH = 0; // H
    int clipLeft = 0; // destination columns the walk starts past
    int clipTop = 0;
    int mirror = 0; // write each row right to left
    const std::uint16_t* remap = nullptr;
    int phase = 0;
};
using RKScaledKernel = void (*)(const RKScaledArgs&);
// dst, destination skip, w, h, colour, stipple phase.
using RKFillKernel = void (*)(std::uint8_t*, int, int, int, std::uint32_t, int);

template <class Kernel> using RKBlitTable = std::array<Kernel, 32>;

extern const RKBlitTable<RKCopyKernel> g_RKBlit16To16;
extern const RKBlitTable<RKScaledKernel> g_RKBlit16To16Scaled;
extern const RKBlitTable<RKRemapKernel> g_RKBlit8To16;
extern const RKBlitTable<RKRemapKernel> g_RKBlit8To16Mirrored;
extern const RKBlitTable<RKScaledKernel> g_RKBlit8To16Scaled;
extern const RKBlitTable<RKScaledKernel> g_RKBlit8To16ScaledMirrored;
extern const RKBlitTable<RKCopyKernel> g_RKBlit8To8;
extern const RKBlitTable<RKScaledKernel> g_RKBlit8To8Scaled;
extern const RKBlitTable<RKSteppedKernel> g_RKBlit8To8Stepped;
// Source rows run along the destination's x, its columns down: srcW and
// srcH are the bitmap's, fullW and fullH the turned footprint's.
extern const RKBlitTable<RKScaledKernel> g_RKBlit8To8SteppedScaled;
extern const RKBlitTable<RKFillKernel> g_RKFill16;
extern const RKBlitTable<RKFillKernel> g_RKFill8;

// Byte i is i: translation leaves every value as it is.
extern std::uint8_t g_RKTranslate[256];

// One node per 64 bytes of the line scratch block.
struct RKSpan {
    std::uint32_t flags = 0; // RKSPAN_NEXT_ROW, RKSPAN_SKIP
    std::int32_t x = 0;
    std::int32_t length = 0; // pixels minus one
    RKSpan* next = nullptr;
    std::uint8_t reserved[40] = {};
};
static_assert(sizeof(RKSpan) == 64);
inline constexpr std::uint32_t RKSPAN_SKIP = 0x04;
inline constexpr std::uint32_t RKSPAN_NEXT_ROW = 0x20;

void RKFillSpans8(std::uint8_t* pixels, int stride, const RKSpan* spans, int firstRow, std::uint32_t colour);
void RKFillSpans16(std::uint8_t* pixels, int stride, const RKSpan* spans, int firstRow, std::uint32_t colour);
// One span per row of the clipped segment p0-p1 into first onwards
// (|y1 - y0| + 1 nodes).
void RKRasteriseLine(RKSpan* first, int x0, int y0, int x1, int y1);
