#pragma once
// The built eight-ball table and the game's common sprites, a screen in
// memory seen from the table's first view, every ball off the table and the
// game clock at 1000 ms: the stage the effects tests play on.

#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/prefs.h"
#include "game/play/effects.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/tableobjects.h"
#include "platform/path.h"
#include "rigkit/volume.h"
#include "tests/support/sprite_scene.h"
#include "tests/support/table_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace efftest {

inline constexpr std::uint32_t kCommonPriority = 20;
inline constexpr std::uint32_t kStartTime = 1000;

class EffectsTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_Prefs = Prefs{};
        InitVecMathTables();
        ASSERT_TRUE(testsupport::LoadEightBallTable(CLACKTON_GAME_DIR));
        ASSERT_EQ(RKMountVolume((plat::ToDosPath(CLACKTON_GAME_DIR) + "\\volumes\\common.rkv").c_str(),
                      kCommonPriority),
            0);
        m_screen = std::make_unique<testsupport::MemoryScreen>(false);
        Fill(m_background);
        InitDirtySpans();
        InitPresentSpans();
        m_camera.m_eye = g_TableViewPresets.m_presets[0].m_eye;
        m_camera.LookAt(g_TableViewPresets.m_presets[0].m_target);
        g_Camera = &m_camera;
        for (int i = 0; i < kBallCount; ++i) {
            g_Balls[i] = BallState{};
            g_Balls[i].m_number = i;
            g_Balls[i].m_orientation = g_Identity3;
        }
        g_LogicClock.m_gameTime = kStartTime;
        g_MouseLeftDown = 0;
        SeedEffectRandom(1);
    }
    void TearDown() override
    {
        ClearEffects();
        FreeArrowsSprite();
        delete g_ParticleFx;
        g_ParticleFx = nullptr;
        g_MouseLeftDown = 0;
        g_Camera = nullptr;
        FreePresentSpans();
        FreeDirtySpans();
        m_screen.reset();
        RKUnmountVolumes(kCommonPriority);
        testsupport::UnloadEightBallTable();
        ClearLogicClock();
    }

    // One colour behind everything, in the back buffer and the background.
    void Fill(std::uint16_t pixel)
    {
        for (int y = 0; y < testsupport::kScreenHeight; ++y)
            for (int x = 0; x < testsupport::kScreenWidth; ++x)
                m_screen->Back(x, y) = m_screen->Background(x, y) = pixel;
    }
    // Pixels of the back buffer that differ from the background.
    int Changed() const
    {
        int n = 0;
        for (int y = 0; y < testsupport::kScreenHeight; ++y)
            for (int x = 0; x < testsupport::kScreenWidth; ++x)
                n += m_screen->Back(x, y) != m_screen->Background(x, y);
        return n;
    }
    // A new frame: last frame's marks restored, the clock at t.
    void NextFrame(std::uint32_t t)
    {
        RestoreDirtySpans();
        g_LogicClock.m_gameTime = t;
    }
    // Sum over channels of how far the picture's box at (x, y) w x h has
    // moved from the background.
    int Difference(int x0, int y0, int w, int h) const
    {
        int sum = 0;
        for (int y = std::max(0, y0); y < std::min(600, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(800, x0 + w); ++x) {
                std::int32_t r[2];
                std::int32_t g[2];
                std::int32_t b[2];
                g_RenderTarget.m_unpack(m_screen->Back(x, y), &r[0], &g[0], &b[0]);
                g_RenderTarget.m_unpack(m_screen->Background(x, y), &r[1], &g[1], &b[1]);
                sum += std::abs(r[0] - r[1]) + std::abs(g[0] - g[1]) + std::abs(b[0] - b[1]);
            }
        return sum;
    }

    const std::uint16_t m_background = static_cast<std::uint16_t>((4 << 10) | (10 << 5) | 4);
    std::unique_ptr<testsupport::MemoryScreen> m_screen;
    Camera m_camera;
};

} // namespace efftest
