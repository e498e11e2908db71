// The textured background of the built eight-ball table from every preset:
// cloth inside the bed, rails along the outline, dark pocket holes and the
// floor beyond, and the occluder mask and pocket masks that the ball
// shaders read for the same view.
#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/prefs.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/rails.h"
#include "game/view/tableobjects.h"
#include "game/view/tablerenderer.h"
#include "game/view/textures.h"
#include "tests/support/table_scene.h"
#include "tests/view/table_probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class TableRender : public testing::Test {
protected:
    void SetUp() override
    {
        // The dither tables and the rest that the program's start-up fills:
        // the picture is the one a player sees.
        InitGameGlobals();
        g_Prefs = Prefs{};
        g_Prefs.UseQuillsCode = 1;
        ASSERT_TRUE(testsupport::LoadEightBallTable(CLACKTON_GAME_DIR));
        m_pixels.assign(800 * 600, 0);
        g_TableBuffer.m_kind = kViewMemory;
        g_TableBuffer.AttachMemory(m_pixels.data(), 800, 16);
        g_Camera = &m_camera;
    }
    void TearDown() override
    {
        g_Camera = nullptr;
        testsupport::UnloadEightBallTable();
        g_Prefs = Prefs{};
    }

    void Look(std::uint32_t preset)
    {
        m_camera.m_eye = g_TableViewPresets.m_presets[preset].m_eye;
        m_camera.LookAt(g_TableViewPresets.m_presets[preset].m_target);
    }

    std::vector<std::uint16_t> m_pixels;
    Camera m_camera;
};

TEST_F(TableRender, EveryPreset_ClothRailsHolesAndFloor)
{
    ASSERT_GE(g_TableViewPresets.m_count, 3u);
    for (std::uint32_t preset = 0; preset < g_TableViewPresets.m_count; ++preset) {
        SCOPED_TRACE("preset " + std::to_string(preset));
        Look(preset);
        DrawBackground();
        const tableprobe::Frame frame = tableprobe::FromTableBuffer(m_pixels);
        if (const char* dump = std::getenv("CLACKTON_RENDER_DUMP"))
            tableprobe::WritePng(frame, std::string(dump) + "/preset" + std::to_string(preset) + ".png");
        const tableprobe::Findings f = tableprobe::Probe(frame, m_camera);
        EXPECT_GT(f.clothProbes, 0);
        EXPECT_EQ(f.clothFound, f.clothProbes);
        EXPECT_GT(f.railProbes, 0);
        EXPECT_EQ(f.railFound, f.railProbes);
        EXPECT_GT(f.holeProbes, 0);
        EXPECT_EQ(f.holeFound, f.holeProbes);
        EXPECT_EQ(f.floorFound, f.floorProbes);
        // The masks the shaders read agree with the picture.
        EXPECT_EQ(f.holesMasked, f.holeProbes);
        EXPECT_EQ(f.railsCovered, f.railProbes);
        EXPECT_EQ(f.clothCovered, 0);
    }
}

// A view read from its image rebuilds the same mask that drawing it left.
TEST_F(TableRender, RebuildOcclusion_LeavesTheDrawnRailsSpans)
{
    for (std::uint32_t preset = 0; preset < g_TableViewPresets.m_count; ++preset) {
        Look(preset);
        DrawBackground();
        std::vector<RowSpanList> drawn(std::begin(g_RowSpans), std::end(g_RowSpans));
        ClearRowSpans();
        RebuildOcclusion();
        for (int y = 0; y < kScanRows; ++y) {
            ASSERT_EQ(g_RowSpans[y].count, drawn[y].count) << "preset " << preset << " row " << y;
            for (int i = 0; i < drawn[y].count; ++i) {
                EXPECT_EQ(g_RowSpans[y].spans[i].x0, drawn[y].spans[i].x0);
                EXPECT_EQ(g_RowSpans[y].spans[i].x1, drawn[y].spans[i].x1);
            }
        }
    }
}

// What a view drew and cached of a table is gone after the view's reset:
// the masks the shaders read no longer cover the table's rails and holes,
// and once the geometry is gone as well the next background has no bed.
TEST_F(TableRender, ResetTableView_LeavesNothingOfTheTable)
{
    Look(2);
    DrawBackground();
    const tableprobe::Frame frame = tableprobe::FromTableBuffer(m_pixels);
    const tableprobe::Findings drawn = tableprobe::Probe(frame, m_camera);
    ASSERT_GT(drawn.holesMasked, 0);
    ASSERT_GT(drawn.railsCovered, 0);
    ASSERT_GE(AddTexture("1.bmp"), 0);
    ASSERT_NE(g_BallSprites[1].CreateFrame(16), nullptr);

    ResetTableView();
    EXPECT_EQ(g_TableBuffer.m_kind, kViewUnbound);
    EXPECT_EQ(g_TextureCache.count, 0);
    EXPECT_EQ(g_BallSprites[1].m_data, nullptr);
    const tableprobe::Findings reset = tableprobe::Probe(frame, m_camera);
    EXPECT_EQ(reset.holesMasked, 0);
    EXPECT_EQ(reset.railsCovered, 0);

    ClearTableGeometry();
    g_TableBuffer.m_kind = kViewMemory;
    g_TableBuffer.AttachMemory(m_pixels.data(), 800, 16);
    DrawBackground();
    const tableprobe::Findings bare = tableprobe::Probe(tableprobe::FromTableBuffer(m_pixels), m_camera);
    EXPECT_GT(bare.clothProbes, 0);
    EXPECT_EQ(bare.clothFound, 0) << "no bed of the last table";
}

} // namespace
