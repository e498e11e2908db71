// The present of a full frame: the hardware present's whole-frame copy (16
// bits, and converted to a 32-bit desktop), the fallback after the span pool
// runs out, the spans of a frame of rolling balls, and the plain display's
// whole-frame present. Time per iteration is the time per frame; "hash" is
// the presented picture's hash.
#include "game/core/prefs.h"
#include "game/view/display.h"
#include "game/view/present.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// A picture every pixel of which differs from its neighbours.
void FillBackBuffer()
{
    std::uint16_t* p = g_RenderTarget.Lock();
    if (!p)
        return;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            p[y * g_RenderPitch + x] = static_cast<std::uint16_t>(x * 7 + y * 131);
    g_RenderTarget.Unlock();
}

double PresentedHash()
{
    std::vector<std::uint32_t> frame;
    std::uint32_t h = 2166136261u;
    if (plat::ReadPresentedFrame(frame))
        for (std::uint32_t v : frame)
            h = (h ^ v) * 16777619u;
    return static_cast<double>(h);
}

void SetupHardware(const plat::DisplayFormat& desktop)
{
    plat::ResetDisplayForTest();
    plat::SetDesktopFormatForTest(desktop);
    g_Prefs.UseDirectDraw = 1;
    SetupDirectDraw(true);
    InitPresentSpans();
    FillBackBuffer();
}

void TearDown()
{
    ShutdownDirectDraw();
    ReleaseDirectDraw();
    FreePresentSpans();
}

void BM_PresentWholeFrame(benchmark::State& state, plat::DisplayFormat desktop)
{
    SetupHardware(desktop);
    for (auto _ : state) {
        InvalidateScreen();
        g_PresentFrame(1);
    }
    state.counters["hash"] = PresentedHash();
    TearDown();
}
BENCHMARK_CAPTURE(BM_PresentWholeFrame, Desktop565, plat::kDisplayFormat565);
BENCHMARK_CAPTURE(BM_PresentWholeFrame, Desktop32, plat::DisplayFormat{32, 0xFF0000, 0xFF00, 0xFF});

// More spans than the pool holds: recording gives up and the whole frame
// goes out.
void BM_PresentPoolFallback(benchmark::State& state)
{
    SetupHardware(plat::kDisplayFormat565);
    for (auto _ : state) {
        for (int i = 0; i <= kPresentPoolSize; ++i)
            AddPresentSpan(i % 760, i % 760 + 40, i % 600);
        g_PresentFrame(1);
    }
    state.counters["hash"] = PresentedHash();
    TearDown();
}
BENCHMARK(BM_PresentPoolFallback);

// Sixteen balls of 30 x 30 pixels, each presented where it was and where
// it is.
void BM_PresentRollingBalls(benchmark::State& state)
{
    SetupHardware(plat::kDisplayFormat565);
    for (auto _ : state) {
        for (int ball = 0; ball < 16; ++ball) {
            const int x = 60 + ball * 44;
            const int y = 100 + ball * 25;
            AddPresentRect(x, y, x + 29, y + 30);
            AddPresentRect(x + 3, y + 2, x + 32, y + 32);
        }
        g_PresentFrame(1);
    }
    state.counters["hash"] = PresentedHash();
    TearDown();
}
BENCHMARK(BM_PresentRollingBalls);

void BM_PresentPlainFrame(benchmark::State& state)
{
    plat::ResetDisplayForTest();
    std::vector<std::uint16_t> back(800 * 600);
    g_RenderTarget = SurfaceView{};
    g_RenderTarget.m_kind = kViewMemory;
    g_RenderTarget.AttachMemory(back.data(), 800, 16);
    g_RenderPitch = 800;
    FillBackBuffer();
    g_Prefs.UseDirectDraw = 0;
    ChoosePresentRoutine();
    for (auto _ : state)
        g_PresentFrame(1);
    state.counters["hash"] = PresentedHash();
    g_RenderTarget = SurfaceView{};
}
BENCHMARK(BM_PresentPlainFrame);

// The platform present into a real 800 x 600 window: range(0) rows change
// every frame (600: a whole new frame; 64: a few balls rolling). Run it with
// a window system (DISPLAY set, SDL_VIDEODRIVER unset) to time the renderer
// the display chose, or name one in SDL_RENDER_DRIVER to compare; the
// processor time counts every thread of the process, a rasteriser's too.
void BM_PresentToWindow(benchmark::State& state)
{
    plat::ResetDisplayForTest();
    plat::WindowClass wc;
    wc.name = "PresentBench";
    wc.proc = plat::DefWindowProc;
    plat::RegisterClass(wc);
    plat::HWND window
        = plat::CreateWindow("PresentBench", "", plat::WS_POPUP | plat::WS_VISIBLE, 0, 0, 800, 600, nullptr);
    if (!window)
        return state.SkipWithError("no window");
    const int rows = static_cast<int>(state.range(0));
    std::vector<std::uint16_t> frame(800 * 600, 0x4208);
    std::uint16_t shade = 0;
    for (auto _ : state) {
        ++shade;
        for (int y = 100; y < 100 + rows && y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                frame[static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x)]
                    = static_cast<std::uint16_t>(x * 7 + y * 131 + shade);
        plat::PresentFrame(frame.data(), 800, plat::kDisplayFormat565);
    }
    state.counters["hash"] = PresentedHash();
    plat::DestroyWindow(window);
    plat::UnregisterClass("PresentBench");
}
BENCHMARK(BM_PresentToWindow)->Arg(600)->Arg(64)->MeasureProcessCPUTime();

} // namespace
