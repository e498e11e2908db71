// What the frames of a practice rack show, with the balls dressed and drawn
// as in a match: the balls in every frame the match presents (a replay
// starting, a view chosen with the camera buttons, a right-click aim), the
// controls drawn over balls that roll under them, and the camera kept at the
// table by a right click on the floor.
#include "game/core/balls.h"
#include "game/core/frontend.h"
#include "game/core/history.h"
#include "game/core/pathtests.h"
#include "game/core/vecmath.h"
#include "game/play/hotsprite.h"
#include "game/play/popuppages.h"
#include "game/view/ballpass.h"
#include "game/view/camera.h"
#include "game/view/textures.h"
#include "tests/app/game_screen_match.h"
#include "tests/support/ball_scene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using plat::MouseButton;

// Host usage codes of the keys pressed.
constexpr int kUsageEscape = 41;
constexpr int kUsageF2 = 59;
constexpr int kUsageF7 = 64;

// The cloth between the cushion noses of the built table.
constexpr float kHalfLength = 34.6666667f;
constexpr float kHalfWidth = 17.3333333f;

bool OnTheCloth(Vec3 p, float margin)
{
    return std::fabs(p.x) <= kHalfLength - margin && std::fabs(p.y) <= kHalfWidth - margin;
}

class TableDrawing : public testsupport::GameScreenMatch {
protected:
    void SetUp() override
    {
        GameScreenMatch::SetUp();
        // The shaders' tables, as start-up fills them (kept as found for the
        // suites that follow).
        std::copy(std::begin(g_SqrtTable), std::end(g_SqrtTable), m_sqrtTable);
        std::copy(std::begin(g_SinTable), std::end(g_SinTable), m_sinTable);
        testsupport::DressEightBallRack();
        g_ShotHistory = &m_history;
        InvalidateBallSprites();
        m_match->Move(400, 300);
        m_match->RunFrames(2);
    }
    void TearDown() override
    {
        m_match->m_onPresent = nullptr;
        g_ShotHistory = nullptr;
        ResetShotHistory();
        InvalidateBallSprites();
        ClearTextureCache();
        GameScreenMatch::TearDown();
        std::copy(std::begin(m_sqrtTable), std::end(m_sqrtTable), g_SqrtTable);
        std::copy(std::begin(m_sinTable), std::end(m_sinTable), g_SinTable);
    }

    // Whether the back buffer shows every ball resting on the cloth in the
    // open part of the screen (away from the controls at its edges): the
    // pixel at its centre is not the background's.
    bool BallsShown(int* counted = nullptr)
    {
        int n = 0;
        for (const BallState& b : g_Balls) {
            const int x = FloatToInt(b.m_screenCentre.x);
            const int y = FloatToInt(b.m_screenCentre.y);
            if (!b.m_onTable || !b.m_visible || b.m_position.z < 0.9f || x < 100 || x > 700 || y < 80
                || y > 480)
                continue;
            ++n;
            if (m_match->m_screen.Back(x, y) == m_match->m_screen.Background(x, y))
                return false;
        }
        if (counted)
            *counted = n;
        return true;
    }

    // Counts the presents, and those that show the table without its balls
    // (the frames with a panel or a page up cover the balls).
    void WatchPresents()
    {
        m_presents = m_empty = 0;
        m_match->m_onPresent = [this] {
            ++m_presents;
            const bool covered = g_PopupOpen || g_PopupPage != 0 || g_PageSprite;
            if (!covered && !BallsShown())
                ++m_empty;
        };
    }

    float m_sqrtTable[kSqrtTableSize] = {};
    float m_sinTable[kSinTableSize] = {};
    void Press(int usage)
    {
        m_match->Key(usage, true);
        m_match->Key(usage, false);
    }

    ShotHistory m_history;
    int m_presents = 0;
    int m_empty = 0;
};

// Whatever redraws the whole table or puts it back from under a panel, the
// frame it comes in shows the balls on it: no present shows the bare table.
TEST_F(TableDrawing, EveryPresentShowsTheBalls_ReplayCameraButtonsAndRightClick)
{
    int counted = 0;
    ASSERT_TRUE(BallsShown(&counted));
    ASSERT_GT(counted, 0) << "balls in view to look at";

    // Clicks on the camera buttons and the table, the leave question
    // answered No and a page closed (both asked for over the table), and
    // the replay (F7).
    enum class Act { kClick, kLeaveQuestion, kPage, kReplay };
    struct Step {
        const char* what;
        Act act;
        int x, y;
        int settle; // frames with the pointer there before the act
        MouseButton button;
        int frames; // frames watched after it
    };
    const Step steps[] = {
        {"the view behind the cue ball", Act::kClick, 770, 580, 2, MouseButton::Left, 3},
        {"the next preset", Act::kClick, 770, 510, 40, MouseButton::Right, 3},
        {"a right-click aim", Act::kClick, 420, 260, 2, MouseButton::Right, 3},
        {"the leave question", Act::kLeaveQuestion, 400, 300, 2, MouseButton::Left, 3},
        {"the preferences page", Act::kPage, 400, 300, 2, MouseButton::Left, 3},
        {"the instant replay", Act::kReplay, 400, 300, 2, MouseButton::Left, 60},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        m_match->Move(step.x, step.y);
        m_match->RunFrames(step.settle);
        WatchPresents();
        switch (step.act) {
        case Act::kClick:
            m_match->Click(step.button);
            break;
        case Act::kLeaveQuestion:
            m_match->AnswerPanels({2});
            Press(kUsageEscape);
            break;
        case Act::kPage:
            Press(kUsageF2);
            break;
        case Act::kReplay: {
            // A gentle shot of the cue ball along the table is the last one
            // played.
            const Vec3 stroke{0.05f, 0.0f, 0.0f};
            RecordShot(&stroke, 0.0f, 0.0f);
            Press(kUsageF7);
            break;
        }
        }
        m_match->RunFrames(1);
        if (step.act == Act::kReplay) {
            EXPECT_NE(ReplayState(), kReplayIdle) << "the replay started";
        }
        if (step.act == Act::kLeaveQuestion) {
            EXPECT_EQ(m_match->PanelsShown(), 1);
        }
        m_match->RunFrames(step.frames);
        EXPECT_GT(m_presents, 0);
        EXPECT_EQ(m_empty, 0) << m_empty << " of " << m_presents << " presents without the balls";
        m_match->m_onPresent = nullptr;
    }
}

// A ball under a closed control: the control sees it in the present lists
// and draws itself over it, so the ball shows through the control's
// translucent picture, not on top of it, and no box of bare table is cut
// out of the control around the ball.
TEST_F(TableDrawing, BallsUnderTheControls_TheControlsDrawOverThem)
{
    // Behind the cue ball in mid-table the near corners of the table lie
    // under the cue-rotation control and the camera buttons.
    g_Balls[kCueBall].m_position = {5.0f, 0.0f, 1.0f};
    g_CueStick->aimPoint = {20.0f, 0.0f, 1.0f};
    g_ShotGuideDirty = 1;
    m_match->RunFrames(1);
    g_Camera->SelectViewForCueBall(kViewBehindCueBall);
    m_match->RunFrames(2);

    struct Under {
        HotSprite* control;
        float x, y; // a screen point inside it
        int ball;
    };
    Under unders[]
        = {{Screen().m_cuesControl, 62.0f, 556.0f, 5}, {Screen().m_cameraControl, 746.0f, 590.0f, 6}};
    std::vector<std::uint16_t> before[2];
    for (int k = 0; k < 2; ++k) {
        Vec3 p;
        ASSERT_TRUE(g_Camera->Unproject(unders[k].x, unders[k].y, &p));
        ASSERT_TRUE(OnTheCloth(p, 1.0f)) << p.x << ", " << p.y;
        const HotSprite& c = *unders[k].control;
        for (int y = c.hitRect[1]; y <= std::min(c.hitRect[3], 599); ++y)
            for (int x = c.hitRect[0]; x <= std::min(c.hitRect[2], 799); ++x)
                before[k].push_back(m_match->m_screen.Back(x, y));
        EXPECT_EQ(c.overlapped, 0);
        BallState& b = g_Balls[unders[k].ball];
        b.m_position = p;
        b.m_velocity = b.m_spin = Vec3{};
        b.m_redraw = 1; // moved by hand: its picture is drawn anew
    }
    m_match->RunFrames(3);
    SaveScreen("balls-under-controls");

    for (int k = 0; k < 2; ++k) {
        const HotSprite& c = *unders[k].control;
        const BallState& b = g_Balls[unders[k].ball];
        SCOPED_TRACE(testing::Message() << "ball " << unders[k].ball);
        ASSERT_TRUE(b.m_visible);
        EXPECT_EQ(c.overlapped, 1) << "the control sees the ball under it";
        // Outside the ball and its shadow the control looks as it did.
        const float r = b.m_screenRadius + 1.5f;
        int compared = 0;
        int changed = 0;
        std::size_t i = 0;
        for (int y = c.hitRect[1]; y <= std::min(c.hitRect[3], 599); ++y)
            for (int x = c.hitRect[0]; x <= std::min(c.hitRect[2], 799); ++x, ++i) {
                const float dx = static_cast<float>(x) - b.m_screenCentre.x;
                const float dy = static_cast<float>(y) - b.m_screenCentre.y;
                const BallBox& s = b.m_shadowBox;
                const bool inBallBox
                    = x >= b.m_ballBox.x0 && x <= b.m_ballBox.x1 && y >= b.m_ballBox.y0 && y < b.m_ballBox.y1;
                const bool shadow = x >= s.x0 && x <= s.x1 && y >= s.y0 && y < s.y1;
                if (!inBallBox || dx * dx + dy * dy <= r * r || shadow)
                    continue;
                ++compared;
                changed += m_match->m_screen.Back(x, y) != before[k][i] ? 1 : 0;
            }
        EXPECT_GT(compared, 0) << "corners of the ball's box inside the control";
        EXPECT_EQ(changed, 0) << "of " << compared;
    }

    // Once the balls have gone the controls stop drawing every frame.
    g_Balls[5].m_position = {0.0f, 8.0f, 1.0f};
    g_Balls[6].m_position = {0.0f, -8.0f, 1.0f};
    g_Balls[5].m_redraw = g_Balls[6].m_redraw = 1;
    m_match->RunFrames(3);
    EXPECT_EQ(Screen().m_cuesControl->overlapped, 0);
    EXPECT_EQ(Screen().m_cameraControl->overlapped, 0);
}

// A right click on the floor beyond the table turns the cue toward the
// clicked point, but the aim stops where the cue ball would meet the
// cushion, and the camera behind the cue ball stays at the table.
TEST_F(TableDrawing, RightClickOnTheFloor_AimsTowardItTheCameraStaysAtTheTable)
{
    g_Camera->SelectViewForCueBall(0);
    m_match->RunFrames(2);
    // The top of the screen looks over the far rail onto the floor.
    Vec3 floor;
    int y = 0;
    for (; y < 300
         && !(g_Camera->Unproject(400.0f, static_cast<float>(y), &floor) && !OnTheCloth(floor, -10.0f));
         ++y) { }
    ASSERT_LT(y, 300) << "no floor in view";
    const Vec3 cue = g_Balls[kCueBall].m_position;
    m_match->Move(400, y);
    m_match->RunFrames(2);
    ASSERT_EQ(Screen().m_hover, 0u);
    m_match->Click(MouseButton::Right);
    m_match->RunFrames(1);

    const Vec3 aim = g_CueStick->aimPoint;
    Vec3 cushion;
    ASSERT_TRUE(CushionBetween(cue, floor, cushion));
    EXPECT_NEAR(aim.x, cushion.x, 1e-3f);
    EXPECT_NEAR(aim.y, cushion.y, 1e-3f);
    EXPECT_TRUE(OnTheCloth(aim, 0.0f));
    // Toward the clicked point.
    const Vec3 toFloor = Sub3(floor, cue);
    const Vec3 toAim = Sub3(aim, cue);
    EXPECT_GT(Dot3(toFloor, toAim), 0.0f);
    EXPECT_NEAR((toFloor.x * toAim.y - toFloor.y * toAim.x) / std::sqrt(LengthSq3(toFloor)), 0.0f, 0.15f);
    // The eye a third of the aim's distance and 40 units behind the ball.
    const float behind = std::hypot(g_Camera->m_eye.x - cue.x, g_Camera->m_eye.y - cue.y);
    const float dist = std::sqrt(LengthSq3(toAim));
    EXPECT_NEAR(behind, dist / 3.0f + 40.0f, 1e-2f);
}

} // namespace
