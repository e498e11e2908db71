// A full frame of sprites, drawn and restored frame after frame, in both
// back-buffer formats.
#include "game/view/spans.h"
#include "tests/support/sprite_scene.h"

#include <gtest/gtest.h>

namespace {

using testsupport::MemoryScreen;
using testsupport::PaintBackground;
using testsupport::SpriteScene;

class Scene : public testing::TestWithParam<bool> { };

TEST_P(Scene, DrawnOverLastFrame_IsTheSameAsDrawnAlone)
{
    std::uint64_t alone = 0;
    {
        MemoryScreen screen(GetParam());
        PaintBackground(screen);
        SpriteScene scene;
        scene.DrawFrame(5);
        alone = screen.BackHash();
    }
    MemoryScreen screen(GetParam());
    PaintBackground(screen);
    const std::uint64_t empty = screen.BackHash();
    SpriteScene scene;
    for (int n = 0; n <= 5; ++n)
        scene.DrawFrame(n);
    EXPECT_EQ(screen.BackHash(), alone) << "every pixel of the frames before was restored";
    EXPECT_NE(alone, empty);
}

TEST_P(Scene, Frame_MatchesItsGoldenHash)
{
    MemoryScreen screen(GetParam());
    PaintBackground(screen);
    SpriteScene scene;
    scene.DrawFrame(0);
    scene.DrawFrame(3);
    // Pinned from a checked run: the blends are integer arithmetic, the
    // same in every build.
    EXPECT_EQ(screen.BackHash(), GetParam() ? 7052838941698880479ull : 6041762164877846189ull)
        << std::hex << screen.BackHash();
}

INSTANTIATE_TEST_SUITE_P(Formats, Scene, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "On565" : "On555"; });

} // namespace
