// Text in the game's fonts from the build's common volume: a text sprite of
// a full 255-character text wrapped at 300 pixels (a chat or help popup), a
// name plate, and the frame-rate line drawn straight to a screen in memory.
#include "game/view/blitters.h"
#include "game/view/fonts.h"
#include "platform/path.h"
#include "rigkit/volume.h"
#include "tests/support/sprite_scene.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr std::uint32_t kCommonVolume = 8;

// The static flag keeps the answer between calls, so the three benchmarks share one mount and one
// pair of fonts. RKMountVolume must answer 0 before either font is created, and a failure at any
// step leaves the flag false, so the next benchmark tries the whole sequence again.
bool LoadFonts()
{
    static bool loaded = false;
    if (!loaded) {
        const std::string volume = plat::ToDosPath(std::string(CLACKTON_GAME_DIR) + "/volumes/common.rkv");
        loaded = RKMountVolume(volume.c_str(), kCommonVolume) == 0 && CreateGameFont(1, "font001.kla")
            && CreateGameFont(2, "font002.kla");
    }
    return loaded;
}

std::string LongText()
{
    const std::string words
        = "Call the pocket for the eight ball, then take your shot before the clock runs out. ";
    // The sentence is 83 characters with its trailing space: three copies give 249, still short of
    // 255, so a fourth makes 332 and the cut leaves exactly 255, ending in "Call t".
    std::string text;
    while (text.size() < 255)
        text += words;
    return text.substr(0, 255);
}

void WrappedTextSprite(benchmark::State& state)
{
    if (!LoadFonts()) {
        state.SkipWithError("no fonts in the build");
        return;
    }
    const std::string text = LongText();
    const auto font = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The text goes in as an argument to "%s", so a percent sign in it would not be read as a
        // format. Free and delete sit inside the loop, so the time covers a sprite's whole life,
        // not just its building.
        Sprite* const s = BuildTextSprite(font, 300, "%s", text.c_str());
        benchmark::DoNotOptimize(s);
        s->Free();
        delete s;
    }
}
BENCHMARK(WrappedTextSprite)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void NamePlate(benchmark::State& state)
{
    if (!LoadFonts()) {
        state.SkipWithError("no fonts in the build");
        return;
    }
    for (auto _ : state) {
        Sprite* const s = BuildTextSprite(1, 0, "%s", "Player 1");
        benchmark::DoNotOptimize(s);
        s->Free();
        delete s;
    }
}
BENCHMARK(NamePlate)->Unit(benchmark::kMicrosecond);

void FrameRateLine(benchmark::State& state)
{
    if (!LoadFonts()) {
        state.SkipWithError("no fonts in the build");
        return;
    }
    testsupport::MemoryScreen screen(true);
    g_SpriteTint = RgbColour{155, 155, 155};
    for (auto _ : state) {
        DrawTextAt(710, 440, kBlendNormal, 1, "(fps %d:lf %d)\n%s", 60, 2, "1.0.0");
        // Tells the compiler that the pixels may be read, so it cannot drop the drawing as unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FrameRateLine)->Unit(benchmark::kMicrosecond);

} // namespace
