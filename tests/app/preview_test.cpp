// The game screen's hover aids in a match played through the main window:
// the picture of the object ball under the pointer, rendered once per ball
// (or texture) and gone when the pointer leaves; the tooltip of the control
// the pointer rests on, after strictly more than 2.5 s; the halo's colour.
#include "game/core/balls.h"
#include "game/core/logicclock.h"
#include "game/core/poolmatch.h"
#include "game/core/startup.h"
#include "game/core/util.h"
#include "game/core/vecmath.h"
#include "game/play/cue.h"
#include "game/play/gamescreen.h"
#include "game/play/hotsprite.h"
#include "game/play/preview.h"
#include "game/view/ballpass.h"
#include "game/view/fonts.h"
#include "game/view/sprite.h"
#include "tests/app/game_screen_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

using plat::MouseButton;
using testsupport::GameScreenMatch;

// A frame's box and runs, byte for byte: two text pictures are alike when
// they show the same text.
std::vector<std::uint8_t> Picture(Sprite& sprite)
{
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* frame = sprite.GetFrame(0);
    if (!frame)
        return bytes;
    const SpriteFrameHeader h = ReadSpriteFrameHeader(frame);
    bytes.push_back(static_cast<std::uint8_t>(h.width));
    bytes.push_back(static_cast<std::uint8_t>(h.height));
    ForEachSpriteRun(frame, [&](const SpriteRun& run) {
        for (std::uint16_t v : {run.row, run.x0, run.x1})
            bytes.push_back(static_cast<std::uint8_t>(v));
        const std::size_t n = SpriteRunPixelBytes(h.type, run.section) * (run.x1 - run.x0 + 1u);
        bytes.insert(bytes.end(), run.pixels, run.pixels + n);
    });
    return bytes;
}

class Preview : public GameScreenMatch {
protected:
    void SetUp() override
    {
        GameScreenMatch::SetUp();
        // The tooltips are text.
        ASSERT_TRUE(CreateGameFont(1, "font001.kla"));
        // The shaders' square roots, as start-up fills them (kept as found
        // for the suites that follow).
        std::copy(std::begin(g_SqrtTable), std::end(g_SqrtTable), m_sqrtTable);
        InitVecMathTables();
        SetUpBallPreview(Screen().m_haloSprite); // the halo again, by them
        // The cue ball and balls 8 (solid) and 9 (striped) apart on the
        // cloth; the rest off the table.
        for (BallState& b : g_Balls)
            b.m_onTable = 0;
        Place(kCueBall, {0.0f, -20.0f}, kBallKindCue);
        Place(8, {0.0f, 10.0f}, kBallKindSolid);
        Place(9, {6.0f, 16.0f}, kBallKindStriped);
        InvalidateBallSprites();
        m_match->RunFrames(2);
    }
    void TearDown() override
    {
        GameScreenMatch::TearDown();
        FreeGameFonts();
        std::copy(std::begin(m_sqrtTable), std::end(m_sqrtTable), g_SqrtTable);
    }

    float m_sqrtTable[kSqrtTableSize] = {};

    static void Place(int i, Vec2 at, std::int32_t kind)
    {
        BallState& b = g_Balls[i];
        b.m_onTable = 1;
        b.m_position = {at.x, at.y, 1.0f};
        b.m_kind = kind;
        b.m_colour = g_BallColours[i];
        b.m_whiteColour = {240, 240, 230};
        b.m_texture = -1;
    }

    void Hover(int ball)
    {
        const Vec2 c = g_Balls[ball].m_screenCentre;
        m_match->Move(FloatToInt(c.x), FloatToInt(c.y));
        m_match->RunFrames(1);
    }

    // Whether the preview was rendered since the last look: the picture is
    // let go of at each look, so only a new render brings one back.
    bool Rendered()
    {
        Sprite& s = Screen().m_previewSprite;
        const bool rendered = s.m_data != nullptr;
        s.Free();
        return rendered;
    }

    // The pointer rests where it is for ms of game time, 10 ms a frame.
    void Rest(int ms) { m_match->RunFrames(ms / 10, 10); }

    // The tooltip on show is text id.
    void ExpectTooltip(std::uint32_t id)
    {
        Sprite* shown = Screen().m_tooltipSprite;
        ASSERT_NE(shown, nullptr) << id;
        Sprite* expected = MakeTextSprite(1, "%s", LookupText(id));
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(Picture(*shown), Picture(*expected)) << id;
        const std::int32_t width
            = static_cast<std::int32_t>(ReadSpriteFrameHeader(expected->GetFrame(0)).width);
        EXPECT_EQ(shown->m_x, (800 - width) / 2);
        EXPECT_EQ(shown->m_y, 530);
        expected->Free();
        delete expected;
    }
};

TEST_F(Preview, CueBallNone_ObjectBallsRenderOncePerChangeAndLeaveWithThePointer)
{
    const Sprite& preview = Screen().m_previewSprite;
    Hover(kCueBall);
    EXPECT_EQ(g_PreviewBall, -1);
    EXPECT_FALSE(Rendered());

    Hover(8);
    EXPECT_EQ(g_PreviewBall, 8);
    EXPECT_EQ(preview.m_valid, 1);
    EXPECT_EQ(preview.m_x, 19);
    EXPECT_EQ(preview.m_y, 43);
    SaveScreen("preview_ball8");
    // The ball's centre in the corner and its halo 22 px out are drawn
    // over the table.
    EXPECT_NE(m_match->m_screen.Back(37, 61), m_match->m_screen.Background(37, 61));
    EXPECT_NE(m_match->m_screen.Back(59, 61), m_match->m_screen.Background(59, 61));
    int renders = Rendered() ? 1 : 0;
    m_match->RunFrames(3);
    EXPECT_FALSE(Rendered()); // resting on the same ball
    Hover(9);
    renders += Rendered() ? 1 : 0;
    Hover(8);
    renders += Rendered() ? 1 : 0;
    EXPECT_EQ(renders, 3);

    // Off every ball: the picture is restored away at the next frame.
    m_match->Move(400, 590);
    m_match->RunFrames(2);
    EXPECT_EQ(m_match->m_screen.Back(37, 61), m_match->m_screen.Background(37, 61));
    EXPECT_EQ(m_match->m_screen.Back(59, 61), m_match->m_screen.Background(59, 61));
}

TEST_F(Preview, TextureChangedUnderTheRestingPointer_RendersAgain)
{
    Hover(8);
    ASSERT_TRUE(Rendered());
    m_match->RunFrames(1);
    EXPECT_FALSE(Rendered());
    const std::int32_t texture = g_Balls[8].m_texture;
    g_Balls[8].m_texture = texture + 1;
    m_match->RunFrames(1);
    EXPECT_TRUE(Rendered());
    EXPECT_EQ(g_PreviewTexture, texture + 1);
    g_Balls[8].m_texture = texture;
}

TEST_F(Preview, Tooltip_AfterStrictlyMoreThan2500MsOfRestAndGoneAtAOnePixelMove)
{
    m_match->Move(770, 543); // the camera's middle button
    m_match->RunFrames(1, 10);
    const std::uint32_t since = g_TooltipSince;
    Rest(2500);
    ASSERT_EQ(g_LogicClock.m_gameTime - 5, since + 2500); // the last update's time
    EXPECT_EQ(Screen().m_tooltipSprite, nullptr);
    Rest(10);
    ExpectTooltip(5004);
    SaveScreen("tooltip_camera_middle");
    m_match->RunFrames(3);
    EXPECT_NE(Screen().m_tooltipSprite, nullptr);

    m_match->Move(771, 543);
    m_match->RunFrames(1, 10);
    EXPECT_EQ(Screen().m_tooltipSprite, nullptr);
    // The next frame starts the new rest.
    m_match->RunFrames(1, 10);
    EXPECT_EQ(g_TooltipSince + 5, g_LogicClock.m_gameTime);
    Rest(2510);
    EXPECT_NE(Screen().m_tooltipSprite, nullptr);
    // A press takes it away too.
    m_match->Press(MouseButton::Left);
    m_match->RunFrames(1);
    EXPECT_EQ(Screen().m_tooltipSprite, nullptr);
    m_match->Release(MouseButton::Left);
    m_match->RunFrames(1);
}

TEST_F(Preview, TooltipText_TheButtonUnderThePointerOrItsControl)
{
    struct Case {
        int x, y;
        std::uint32_t id;
    };
    // Camera rows 526-527 belong to no button.
    for (const Case& c : {Case{770, 543, 5004}, Case{770, 526, 5002}, Case{770, 510, 5003}}) {
        m_match->Move(c.x, c.y);
        m_match->RunFrames(1);
        Rest(2600);
        ExpectTooltip(c.id);
    }
}

TEST_F(Preview, OpenHelp_ItemZeroGives5020AndNoItemNone)
{
    HotSprite& help = *Screen().m_helpControl;
    m_match->Move(27, 460);
    m_match->RunFrames(2);
    m_match->Click(MouseButton::Left);
    m_match->RunFrames(12);
    ASSERT_TRUE(help.open);

    m_match->Move(50, 180); // item 0's row
    m_match->RunFrames(1);
    ASSERT_EQ(g_HelpItem, 0);
    Rest(2600);
    ExpectTooltip(5020);

    m_match->Move(50, 204); // between the rows of items 0 and 1
    m_match->RunFrames(2);
    ASSERT_EQ(Screen().m_hover & (kHoverHelp | kHoverHelpItems), kHoverHelp);
    Rest(3000);
    EXPECT_TRUE(help.open);
    EXPECT_EQ(Screen().m_tooltipSprite, nullptr);
}

TEST_F(Preview, KeyboardStroke_TakesTheTooltipAway)
{
    m_match->Move(770, 543);
    m_match->RunFrames(1, 10);
    Rest(2600);
    ASSERT_NE(Screen().m_tooltipSprite, nullptr);
    g_CueStick->keyboardStroke = 1;
    m_match->RunFrames(1);
    EXPECT_EQ(Screen().m_tooltipSprite, nullptr);
    g_CueStick->keyboardStroke = 0;
}

// The picture of a ball record by its kind: glowing balls too, the cue ball
// in games 6 and 14 only during a shot, unknown kinds never.
TEST_F(Preview, BallPicture_ByKind)
{
    struct Case {
        std::int32_t kind;
        std::uint8_t game;
        bool shotUnderWay;
        bool rendered;
    };
    const Case cases[] = {
        {kBallKindCue, 1, false, true},
        {kBallKindCue, 6, false, false},
        {kBallKindCue, 14, true, true},
        {kBallKindSolid, 6, false, true},
        {kBallKindStriped, 1, false, true},
        {kBallKindGlow, 1, false, true},
        {kBallKindColourChange, 1, false, true},
        {8, 1, false, true},
        {9, 1, false, false},
    };
    const std::uint8_t savedGame = g_SelectedGameId;
    for (const Case& c : cases) {
        g_SelectedGameId = c.game;
        g_Match.m_flags = c.shotUnderWay ? static_cast<std::uint32_t>(kFlagShotUnderWay) : 0u;
        g_Balls[8].m_kind = c.kind;
        BallState record = BallPictureRecord(g_Balls[8], 13.0f, Screen().m_trayCamera, false);
        Sprite picture;
        Screen().RenderBallPicture(record, picture);
        EXPECT_EQ(picture.m_data != nullptr, c.rendered) << c.kind << " in game " << int(c.game);
        EXPECT_EQ(picture.m_valid, c.rendered ? 1 : 0) << c.kind;
        if (c.kind == kBallKindColourChange) {
            EXPECT_EQ(record.m_colourChangeTime, g_LogicClock.m_gameTime + 1010);
        }
    }
    g_SelectedGameId = savedGame;
    g_Match.m_flags = 0;
}

TEST(TooltipTextOffset, LowestControlBitOrTheFirstButtonOfItsGroup)
{
    struct Case {
        std::uint32_t hover;
        std::uint32_t offset;
    };
    const Case cases[] = {
        {0x0, 0},
        {0x2, 0},
        {0x4, 0},
        {0x8, 0},
        {0x10, 1},
        {0x20, 2},
        {0x20 | 0x40, 3},
        {0x20 | 0x100, 5},
        {0x200, 6},
        {0x400 | 0x2, 7},
        {0x400 | 0x800, 8},
        {0x400 | 0x4000, 11},
        {0x8000 | 0x2, 12},
        {0x8000 | 0x4 | 0x10000, 13}, // item 7
        {0x8000 | 0x4 | 0x800000, 20}, // item 0
        {0x10 | 0x20 | 0x80, 1}, // the lowest bit wins
        {0x1000000, 21},
        {0x10000000, 25},
        {0x80000000, 28},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TooltipTextOffset(c.hover), c.offset) << std::hex << c.hover;
}

TEST(HaloColour, WalksTheRampOneEntryEvery128MsAndRepeatsEvery3456Ms)
{
    const LogicClock saved = g_LogicClock;
    auto at = [](std::uint32_t t) {
        g_LogicClock.m_gameTime = t;
        return HaloColourNow();
    };
    auto same
        = [](RgbColour a, RgbColour b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; };
    EXPECT_TRUE(same(at(0), RgbColour{155, 235, 255}));
    EXPECT_TRUE(same(at(128), RgbColour{155, 230, 245}));
    EXPECT_TRUE(same(at(14 * 128), RgbColour{245, 21, 1}));
    EXPECT_TRUE(same(at(26 * 128), RgbColour{7, 188, 245}));
    int changes = 0;
    for (std::uint32_t t = 1000; t < 1000 + 3456; t += 7) {
        EXPECT_TRUE(same(at(t), at(t + 3456))) << t;
        EXPECT_TRUE(same(at(t), at(t + 5 * 3456))) << t;
        changes += same(at(t), at(t + 7)) ? 0 : 1;
    }
    EXPECT_GT(changes, 300); // it moves on nearly every step, not in jumps
    g_LogicClock = saved;
}

} // namespace
