// A full frame of sprites as a match draws it, on both back-buffer formats:
// last frame's spans restored from the background, then every sprite drawn
// and marked; and the same after the spans ran out, when the whole
// background is restored. Each run is labelled with a hash of the back
// buffer, so an optimisation that changes the picture shows at once. The
// present of the frame joins the loop when the display has one.
#include "game/view/spans.h"
#include "tests/support/sprite_scene.h"

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>

namespace {

// range(0): 1 for a 5-6-5 back buffer; range(1): 1 to run the spans out
// before each frame.
void BM_FrameOfSprites(benchmark::State& state)
{
    testsupport::MemoryScreen screen(state.range(0) != 0);
    testsupport::PaintBackground(screen);
    testsupport::SpriteScene scene;
    const bool runOut = state.range(1) != 0;
    int n = 0;
    for (auto _ : state) {
        if (runOut)
            for (int i = 0; i <= kDirtySpanPool; ++i)
                AddDirtySpan(0, 0, 0, 0, 1);
        scene.DrawFrame(n++);
        benchmark::ClobberMemory();
    }
    // The same frame every run, whatever the iteration count.
    scene.DrawFrame(0);
    char text[64];
    std::snprintf(
        text, sizeof text, "hash=%016" PRIx64 " sprites=%zu", screen.BackHash(), scene.DrawsPerFrame());
    state.SetLabel(text);
}
BENCHMARK(BM_FrameOfSprites)->ArgNames({"rgb565", "spansRanOut"})->ArgsProduct({{0, 1}, {0, 1}});

} // namespace
