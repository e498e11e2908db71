// The pointer the build makes: drawn where the game draws it for each kind,
// its tip lies under the mouse.
#include "game/view/blitters.h"
#include "game/view/sprite.h"
#include "platform/path.h"
#include "rigkit/volume.h"
#include "tests/support/sprite_scene.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr std::uint32_t kCommonVolume = 8;
constexpr int kMouseX = 400;
constexpr int kMouseY = 300;

TEST(Pointer, EachSteadyFrame_HasItsTipUnderTheMouse)
{
    const std::string volume = plat::ToDosPath(std::string(CLACKTON_GAME_DIR) + "/volumes/common.rkv");
    ASSERT_EQ(RKMountVolume(volume.c_str(), kCommonVolume), 0);
    Sprite pointer;
    pointer.Load("cursor.kla");
    ASSERT_EQ(pointer.m_frameCount, 18u);
    // The steady frame of each kind and how far above the mouse its box starts.
    const struct {
        int frame;
        int offset;
    } kinds[] = {{0, -15}, {5, -15}, {6, -6}, {11, -10}};
    for (const auto& k : kinds) {
        testsupport::MemoryScreen screen(false);
        pointer.Draw(kMouseX - 26, kMouseY + k.offset, 1.0f, k.frame, kBlendNormal, 0);
        int tip = 0;
        for (int y = kMouseY; y <= kMouseY + 2; ++y)
            for (int x = kMouseX - 1; x <= kMouseX + 1; ++x)
                tip += screen.Back(x, y) != 0;
        EXPECT_GT(tip, 0) << "frame " << k.frame;
        EXPECT_EQ(screen.Back(kMouseX - 4, kMouseY - 4), 0)
            << "frame " << k.frame << " reaches up-left of the mouse";
    }
    RKUnmountVolumes(kCommonVolume);
}

} // namespace
