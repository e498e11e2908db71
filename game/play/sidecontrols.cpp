/*
 * Runs three mouse controls of the play screen. A hit test turns the pointer position into bits of
 * a hover word, and the matching step reads them back from control->lastHover to choose picture
 * frames and act on clicks. What must last between steps, such as whether a button was seen up
 * before a press, is kept in the static s_camera, s_cues and s_help, which ResetSideControls
 * clears. A camera click selects a view on release, a held cue button keeps turning g_CueStick's
 * aim, and a help choice waits in g_HelpItem until the menu has finished closing, when
 * RunHelpAction carries it out.
 */
#include "game/play/sidecontrols.h"

#include "game/core/balls.h"
#include "game/core/catalogue.h"
#include "game/core/history.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/matchstate.h"
#include "game/core/netstate.h"
#include "game/core/poolmatch.h"
#include "game/core/soundmgr.h"
#include "game/core/util.h"
#include "game/core/vecmath.h"
#include "game/netplay/netplay.h"
#include "game/play/cue.h"
#include "game/play/gamekeys.h"
#include "game/play/gamescreen.h"
#include "game/play/hotsprite.h"
#include "game/play/popuppages.h"
#include "game/play/popups.h"
#include "game/view/ballpass.h"
#include "game/view/camera.h"
#include "game/view/cursor.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "rigkit/input.h"

#include <cstdio>

namespace {

// CameraHitTest sets one of these together with 0x20, which stands for the whole control area. In
// a gap between two buttons 0x20 comes alone, so the control still counts as hovered.
constexpr std::uint32_t kCameraTop = 0x40;
constexpr std::uint32_t kCameraMiddle = 0x80;
constexpr std::uint32_t kCameraBottom = 0x100;
constexpr std::uint32_t kCameraButtons = kCameraTop | kCameraMiddle | kCameraBottom;

// The bits do not follow the screen order: from left to right the buttons are 0x1000, 0x800,
// 0x4000 and 0x2000, so one cannot be derived from its neighbour by shifting.
constexpr std::uint32_t kCuesCoarseLeft = 0x1000;
constexpr std::uint32_t kCuesFineLeft = 0x800;
constexpr std::uint32_t kCuesFineRight = 0x4000;
constexpr std::uint32_t kCuesCoarseRight = 0x2000;

constexpr std::uint32_t kHelpPassQuestion = 6022;
constexpr std::uint32_t kHelpResignQuestion = 6016;
constexpr std::int32_t kRulesAction = 50;
constexpr std::int32_t kRulesResign = 52;
constexpr int kRulesActionGame = 2;
// A turn needs more than this much game time since the last one, so a held button turns the aim
// about 38 times a second at most, whatever the frame rate.
constexpr std::uint32_t kRotationGapMs = 25;
constexpr float kAimDistance = 100.0f;

// A click goes from armed (both mouse buttons seen up over the control) to down (one pressed) to
// release. rightDown remembers which button began it, because the release must be of the same one.
struct CameraState {
    std::uint8_t armed = 0;
    std::uint8_t down = 0;
    std::uint8_t rightDown = 0;
};
// Keys and mouse are armed separately, but both share lastRotation, so using them together does
// not turn the aim any faster.
struct CuesState {
    std::uint8_t keysArmed = 0;
    std::uint8_t mouseArmed = 0;
    std::uint32_t lastRotation = 0;
};
// clicked outlives the closing of the menu: it marks a choice whose action is still to be run once
// the animation has ended.
struct HelpState {
    std::uint8_t hoverLit = 0;
    std::uint8_t itemArmed = 0;
    std::uint8_t itemDown = 0;
    std::uint8_t clicked = 0;
};
CameraState s_camera;
CuesState s_cues;
HelpState s_help;

struct MousePoint {
    std::int32_t x;
    std::int32_t y;
};
MousePoint RoundedMouse()
{
    return {FloatToInt(g_MousePos.x), FloatToInt(g_MousePos.y)};
}

bool InRange(std::int32_t v, std::int32_t lo, std::int32_t hi)
{
    return v >= lo && v <= hi;
}

// A convex button given clockwise on the screen: the point lies inside when
// it is strictly on the inner side of every edge.
struct CuesButton {
    std::uint32_t bit;
    int count;
    // Room for the largest button. Only the first count corners are used, since InsideButton wraps
    // round at count.
    MousePoint v[5];
};
constexpr CuesButton kCuesButtons[] = {
    {kCuesCoarseLeft, 5, {{66, 519}, {47, 519}, {14, 540}, {46, 562}, {66, 562}}},
    {kCuesFineLeft, 4, {{100, 519}, {66, 519}, {66, 562}, {100, 562}}},
    {kCuesFineRight, 4, {{133, 519}, {100, 519}, {100, 562}, {133, 562}}},
    {kCuesCoarseRight, 5, {{153, 519}, {133, 519}, {133, 562}, {153, 562}, {186, 540}}},
};

bool InsideButton(const CuesButton& b, MousePoint p)
{
    for (int i = 0; i < b.count; ++i) {
        const MousePoint a = b.v[i];
        const MousePoint c = b.v[(i + 1) % b.count];
        // The cross product must be negative for every edge, so the corner order matters: listed
        // the other way round, no point would be inside. For the fine-left edge (100,519) to
        // (66,519) and the point (80,540) it is -34 * 21 - 0 = -714, inside. A point on an edge
        // gives 0 and is outside, so x = 66 or x = 100 belongs to neither neighbour.
        if ((c.x - a.x) * (p.y - a.y) - (c.y - a.y) * (p.x - a.x) >= 0)
            return false;
    }
    return true;
}

// Turns the aim about the cue ball (every step the same turn wherever the
// ball and the aim lie) and puts it 100 units from the ball at its height.
void RotateAim(float cosA, float sinA)
{
    if (!g_CueStick)
        return;
    Vec3& aim = g_CueStick->aimPoint;
    const Vec3 ball = g_Balls[0].m_position;
    const float dx = aim.x - ball.x;
    const float dy = aim.y - ball.y;
    // An aim lying exactly on the ball gives no direction to turn, so it is left alone.
    if (dx == 0.0f && dy == 0.0f)
        return;
    const float x = dx * cosA - dy * sinA;
    const float y = dx * sinA + dy * cosA;
    // The vector is negated to point from the aim back to the ball, which is why it is subtracted
    // below. At ball.z = 1 its third part is 0 and the full 100 units lie in the table plane: an
    // offset of (50, 0) turned one coarse step to the right becomes about (99.92, 3.93).
    const Vec3 n = FastNormalize3({-x, -y, ball.z - 1.0f});
    aim = {ball.x - kAimDistance * n.x, ball.y - kAimDistance * n.y, ball.z};
    // The stroke returns to idle and the shot guide is marked for rebuilding, as both belonged to
    // the old direction.
    g_CueStick->state = kStrokeIdle;
    g_ShotGuideDirty = 1;
}

// Single-precision cosines and sines of pi/80 and pi/2000.
constexpr float kCoarseCos = 0.99922904f;
constexpr float kCoarseSin = 0.03925982f;
// A coarse step is 2.25 degrees, 160 to the full circle; a fine step is 0.09 degrees, so 25 fine
// steps make one coarse step. Left turns use the same cosine with the sine negated.
constexpr float kFineCos = 0.99999877f;
constexpr float kFineSin = 0.0015707957f;

std::int32_t CurrentPlayer()
{
    return g_Match.m_currentPlayer;
}

// The help items' rows of the menu picture, for greying (columns 0..139).
constexpr std::int32_t kHelpGreyRows[kHelpItemCount][2]
    = {{164, 202}, {209, 247}, {252, 290}, {295, 332}, {342, 378}, {386, 422}, {429, 466}, {473, 511}};

// Called by HelpStep after the menu has closed. An item outside the list does nothing.
void RunHelpAction(int item)
{
    switch (item) {
    case kHelpPages:
        RunPopup(kHelpPage);
        break;
    case kHelpPreferences:
        RunPopup(kPreferencesPage);
        break;
    case kHelpPass:
        if (ShowPopup(LookupText(kHelpPassQuestion), nullptr, nullptr) == 1) {
            // The bit is set while CurrentPlayer still names the player who passes, before
            // FinishTurn ends the turn. As long as it stays set, HelpItemAvailable refuses that
            // player another pass.
            g_Match.SetShotBit(CurrentPlayer());
            FinishTurn(g_Match, true);
            if (g_GameScreen)
                g_GameScreen->ClearMessages();
            if (g_NetworkMode)
                SendPass();
        }
        break;
    case kHelpRulesAction:
        if (g_Match.m_queryRules)
            g_Match.m_queryRules(kRulesAction, -1, -1);
        if (g_NetworkMode)
            SendRulesEvent();
        break;
    case kHelpUndo:
        // The conditions of HelpItemAvailable are tested again here, and the table is redrawn only
        // when a shot was really taken back. Redo below works the same way.
        if (!g_NetworkMode && !UndoListEmpty() && UndoShot())
            RedrawTable();
        break;
    case kHelpRedo:
        if (!g_NetworkMode && !RedoListEmpty() && RedoShot())
            RedrawTable();
        break;
    case kHelpResign: {
        char question[kRulesTextSize];
        FormatRulesText(question, kHelpResignQuestion, 1, PlayerName(CurrentPlayer()));
        if (ShowPopup(question, nullptr, nullptr) == 1) {
            if (g_Match.m_queryRules)
                g_Match.m_queryRules(kRulesResign, -1, -1);
            SendResign();
        }
        break;
    }
    case kHelpMovie: {
        const plat::Rect screen{0, 0, plat::kDisplayWidth - 1, plat::kDisplayHeight - 1};
        // Both the visible surface and the render target are blanked, so nothing of the table is
        // left on either.
        g_PrimaryView.FillRect(0, screen);
        g_RenderTarget.FillRect(0, screen);
        RKInput::Update();
        char name[64];
        std::snprintf(name, sizeof name, "%s.smk", g_CurrentGame ? g_CurrentGame->Dllname : "");
        char path[260];
        LocateFile(path, sizeof path, name, "movies");
        PlayMovie(path);
        if (g_SoundManager)
            g_SoundManager->PlayMusic(g_SoundManager->m_currentMusic, -1);
        // The blanking above wiped the whole picture, so the full screen is marked dirty and the
        // HUD is told to redraw completely.
        AddDirtySpan(1, 0, 0, plat::kDisplayWidth - 1, plat::kDisplayHeight - 1);
        g_HudRedrawAll = 1;
        break;
    }
    default:
        break;
    }
}

} // namespace

// ---- camera ----------------------------------------------------------------

void CameraHitTest(HotSprite*, std::uint32_t* hover)
{
    const MousePoint p = RoundedMouse();
    if (!InRange(p.x, 742, plat::kDisplayWidth) || !InRange(p.y, 495, plat::kDisplayHeight))
        return;
    *hover |= 0x20;
    // The buttons cover y 495 to 525, 528 to 559 and 562 downwards. Rows 526, 527, 560 and 561
    // belong to none of them.
    if (p.y <= 525)
        *hover |= kCameraTop;
    else if (InRange(p.y, 528, 559))
        *hover |= kCameraMiddle;
    else if (p.y >= 562)
        *hover |= kCameraBottom;
}

// Acts on release, not on press, and draws the middle and bottom buttons itself, since
// control->frame can show only the top one. Phase 0 has nothing to do.
bool CameraStep(HotSprite* control, int phase)
{
    if (phase == 0)
        return true;
    const std::uint32_t w = control->lastHover;
    const bool over = (w & 0x20) != 0;
    if (over) {
        // A press counts only after both buttons were seen up over the control, so one begun
        // elsewhere and dragged in is ignored.
        if (!g_MouseLeftDown && !g_MouseRightDown) {
            s_camera.armed = 1;
        } else if (s_camera.armed && !s_camera.down) {
            s_camera.down = 1;
            s_camera.rightDown = g_MouseRightDown;
        }
        if (w & kCameraButtons)
            g_CursorShape = 1;
        const bool released = s_camera.rightDown ? !g_MouseRightDown : !g_MouseLeftDown;
        if (s_camera.down && released && g_Camera) {
            s_camera.down = 0;
            if (w & kCameraButtons)
                PlayControlSound(kSoundClick);
            const std::uint32_t count = g_Camera->m_presetCount;
            // The next preset wraps to the first: with 8 presets, 7 is followed by 0. The test of
            // count avoids a division by zero when there are none.
            const std::uint32_t next = count ? (g_Camera->m_currentPreset + 1u) % count : 0u;
            // Alt or the right button makes the top and middle buttons step through the presets
            // instead of choosing their own view. The bottom button ignores both.
            const bool stepping = KeyHeld(plat::VK_MENU) || s_camera.rightDown;
            std::uint32_t v = g_Camera->m_currentPreset;
            if (w & kCameraTop)
                v = stepping ? next : kViewFallback;
            else if (w & kCameraMiddle)
                v = stepping ? next : kViewLastPreset;
            else if (w & kCameraBottom)
                v = kViewBehindCueBall;
            s_camera.armed = 0;
            g_Camera->SelectViewForCueBall(v);
        }
    } else {
        // Leaving the control drops a half-made click, so releasing the button outside does
        // nothing.
        s_camera = CameraState{};
    }

    // Read after the click was handled, so the frames below already show the newly selected view.
    const bool third = g_Camera && g_Camera->IsViewButtonActive(kViewFallback);
    const bool last = g_Camera && g_Camera->IsViewButtonActive(kViewLastPreset);
    control->frame = third ? 2 : ((w & kCameraTop) ? 1 : 0);
    control->closedFrame = third ? 2 : 0;
    // Each button has three frames in a row, plain, hovered and active: 0 to 2 for the top, 3 to 5
    // for the middle, 6 to 8 for the bottom. Active wins over hovered.
    const std::int32_t middle = last ? 5 : ((w & kCameraMiddle) ? 4 : 3);
    const std::int32_t bottom = !g_AutoView ? 8 : ((w & kCameraBottom) ? 7 : 6);
    if (over) {
        control->Draw(0, 0, 1.0f, middle, 0, 1);
        control->Draw(0, 0, 1.0f, bottom, 0, 1);
    } else if (control->redraw) {
        control->Draw(0, 0, 0.45f, middle, 0, 0);
        control->Draw(0, 0, 0.45f, bottom, 0, 0);
        for (std::int32_t f : {3, 6}) {
            MarkSpriteFramePresent(control, 0, 0, f);
            if (control->overlapped)
                MarkSpriteFrameDirty(control, 1, 0, 0, f);
        }
    }
    return true;
}

// Frames 3 and 6 stand for the two buttons CameraStep draws on its own, whose areas must be marked
// dirty separately.
void CameraHide(HotSprite* control)
{
    MarkSpriteFrameDirty(control, 1, 0, 0, 3);
    MarkSpriteFrameDirty(control, 1, 0, 0, 6);
}

// ---- cue rotation --------------------------------------------------------

void CuesHitTest(HotSprite* control, std::uint32_t* hover)
{
    const MousePoint p = RoundedMouse();
    // The open control answers over a larger area than the closed one. 0x400 is set in both cases,
    // while the low bits tell open (4) from closed (2).
    if (control->open) {
        if (InRange(p.x, 0, 200) && InRange(p.y, 505, plat::kDisplayHeight))
            *hover |= 0x404;
        for (const CuesButton& b : kCuesButtons)
            if (InsideButton(b, p))
                *hover |= b.bit;
    } else if (InRange(p.x, 0, 95) && InRange(p.y, 530, plat::kDisplayHeight)) {
        *hover |= 0x402;
    }
}

// Turns the aim from the mouse when the control is open, or from Ctrl with the arrows even when it
// is closed. The flags chosen here drive both the turn and the picture.
bool CuesStep(HotSprite* control, int phase)
{
    if (phase == 0)
        return true;
    const std::uint32_t w = control->lastHover;
    const bool ctrl = KeyHeld(plat::VK_CONTROL);
    const bool leftKey = g_KeyLeft && ctrl;
    const bool rightKey = g_KeyRight && ctrl;
    const bool shift = (plat::GetKeyState(plat::VK_SHIFT) & 0x8000) != 0;

    // The keys belong to the stick while it is open, and to the spin while
    // they hold the cue-ball control open.
    const bool keysTaken
        = (w & kHoverStick) != 0 || ((w & kHoverQball) != 0 && g_GameScreen && g_GameScreen->m_spinKeys);
    bool keyboard = false;
    if (keysTaken) {
        // Disarmed while another control owns the keys. They must then be seen up once before they
        // turn the aim, so a chord still held when that control lets go has no effect.
        s_cues.keysArmed = 0;
    } else if (s_cues.keysArmed) {
        keyboard = leftKey || rightKey;
    } else if (!leftKey && !rightKey) {
        s_cues.keysArmed = 1;
    }

    bool coarseLeft = false;
    bool fineLeft = false;
    bool fineRight = false;
    bool coarseRight = false;
    std::int32_t f = 0;
    if (control->open) {
        coarseLeft = (w & kCuesCoarseLeft) != 0;
        fineLeft = (w & kCuesFineLeft) != 0;
        fineRight = (w & kCuesFineRight) != 0;
        coarseRight = (w & kCuesCoarseRight) != 0;
        if (!g_MouseLeftDown)
            s_cues.mouseArmed = 1;
        f = control->openFrame;
    } else {
        // The button seen up over the closed control arms it too: a press
        // made while it opens turns the aim once it is open.
        s_cues.mouseArmed = (w & kHoverCues) != 0 && !g_MouseLeftDown ? 1 : 0;
    }
    // The keys replace all four mouse flags, so a button under the pointer cannot mix with them.
    // Shift selects the coarse step.
    if (keyboard) {
        coarseLeft = leftKey && shift;
        fineLeft = leftKey && !shift;
        coarseRight = rightKey && shift;
        fineRight = rightKey && !shift;
    }
    // The hovered frames lie at 1, 3, 5 and 7 past openFrame, each followed by its pressed frame.
    // Coarse right held down thus shows openFrame + 8.
    if (control->open) {
        if (coarseLeft)
            f += 1;
        else if (fineLeft)
            f += 3;
        else if (fineRight)
            f += 5;
        else if (coarseRight)
            f += 7;
        g_CursorShape = 1;
    }
    const bool any = coarseLeft || fineLeft || fineRight || coarseRight;
    const bool mouseTurn = control->open && g_MouseLeftDown && s_cues.mouseArmed;
    if ((mouseTurn || keyboard) && any) {
        const std::uint32_t now = g_LogicClock.m_gameTime;
        // Too soon for another turn, but the pressed frame is still chosen so the button does not
        // flicker between turns.
        if (now - s_cues.lastRotation <= kRotationGapMs) {
            f += 1;
        } else {
            s_cues.lastRotation = now;
            // The last flag set in the order of the buttons wins.
            float c = kCoarseCos;
            float s = -kCoarseSin;
            if (fineLeft) {
                c = kFineCos;
                s = -kFineSin;
            }
            if (fineRight) {
                c = kFineCos;
                s = kFineSin;
            }
            if (coarseRight) {
                c = kCoarseCos;
                s = kCoarseSin;
            }
            RotateAim(c, s);
            f += 1;
        }
    }
    if (!keyboard)
        control->frame = f;
    return true;
}

// ---- help ----------------------------------------------------------------

bool HelpItemAvailable(int item)
{
    switch (item) {
    case kHelpPass:
        return !g_Match.TestShotBit(CurrentPlayer());
    case kHelpRulesAction:
        return g_CurrentGame && g_CurrentGame->GameID == kRulesActionGame;
    case kHelpUndo:
        return !g_NetworkMode && !UndoListEmpty();
    case kHelpRedo:
        return !g_NetworkMode && !RedoListEmpty();
    default:
        return item >= 0 && item < kHelpItemCount;
    }
}

void HelpHitTest(HotSprite* control, std::uint32_t* hover)
{
    const MousePoint p = RoundedMouse();
    if (control->open) {
        if (InRange(p.x, -30, 180) && InRange(p.y, 120, 523))
            *hover |= 0x8004;
        // Cleared only while the menu is open. Once it closes the hit test leaves g_HelpItem
        // alone, because HelpStep still needs the choice.
        g_HelpItem = -1;
        for (int i = 0; i < kHelpItemCount; ++i) {
            // Item 2 covers y 253 to 288 and sets 0x200000. An unavailable item sets nothing, so
            // it can be neither lit nor chosen.
            if (InRange(p.x, 15, 140) && InRange(p.y, 165 + 44 * i, 200 + 44 * i) && HelpItemAvailable(i)) {
                g_HelpItem = static_cast<std::int8_t>(i);
                *hover |= 0x800000u >> i;
            }
        }
    } else if (InRange(p.x, 0, 54) && InRange(p.y, 435, 488)) {
        *hover |= 0x8002;
    }
}

// Phase 0 greys the unavailable items of the open menu; other phases follow the pointer and the
// click. Returns false only in the step that ran an action.
bool HelpStep(HotSprite* control, int phase)
{
    if (phase == 0) {
        if (control->open) {
            for (int i = 0; i < kHelpItemCount; ++i)
                if (!HelpItemAvailable(i))
                    control->DrawClipped(control->drawX, control->drawY, 0, kHelpGreyRows[i][0], 140,
                        kHelpGreyRows[i][1], 1.0f, control->openFrame + 22 - 3 * i, 0, 0);
        }
        return true;
    }
    const std::uint32_t w = control->lastHover;
    if (w & 0x8000) {
        if (!control->open) {
            control->frame = g_MouseLeftDown ? 2 : 1;
            control->idleFactor = 1.0f;
            s_help.hoverLit = 1;
        } else if (g_HelpItem != -1) {
            g_CursorShape = 1;
        }
    } else if (s_help.hoverLit) {
        control->frame = 0;
        control->idleFactor = 0.5f;
        control->redraw = 1;
        control->overlapped = 1;
        s_help.hoverLit = 0;
    }

    if (control->open) {
        // Moving off the items with the button held cancels the choice.
        if (g_HelpItem < 0) {
            s_help.clicked = 0;
            control->frame = control->openFrame;
        } else {
            const std::int32_t lit = control->openFrame + 23 - 3 * g_HelpItem;
            // The click that opened the menu may still be held, so an item reacts only after the
            // button was seen up over one.
            if (!s_help.itemArmed)
                s_help.itemArmed = g_MouseLeftDown ? 0 : 1;
            g_CursorShape = 1;
            if (s_help.itemArmed && g_MouseLeftDown) {
                control->frame = lit + 1;
                s_help.itemDown = 1;
                s_help.clicked = 1;
            } else {
                s_help.itemDown = 0;
                // Released over an item: the menu starts closing, but the action waits for the end
                // of the animation.
                if (s_help.clicked) {
                    PlayControlSound(kSoundClick);
                    control->open = 0;
                    control->frame = control->closedFrame;
                    control->animating = 1;
                    control->animStart = g_LogicClock.m_gameTime;
                    control->DrawMarked(control->openFrame);
                    PlayControlSound(kSoundControlClose);
                }
                control->frame = lit;
            }
        }
    }
    if (!control->open) {
        if (!s_help.clicked)
            g_HelpItem = -1;
        s_help.itemArmed = 0;
        s_help.itemDown = 0;
    }
    if (control->open || control->animating || !s_help.clicked)
        return true;
    // Cleared before the action runs, so a step reached from inside it could not start it a second
    // time.
    s_help.clicked = 0;
    RunHelpAction(g_HelpItem);
    g_HelpItem = -1;
    return false;
}

// With nothing armed, a button or key still held from before must be released before it can act.
void ResetSideControls()
{
    s_camera = CameraState{};
    s_cues = CuesState{};
    s_help = HelpState{};
}

bool UndoListEmpty()
{
    // Without a history object there is nothing to undo, so null counts as empty.
    return !g_ShotHistory || !g_ShotHistory->m_undoHead;
}

bool RedoListEmpty()
{
    return !g_ShotHistory || !g_ShotHistory->m_redoHead;
}

// ---- stand-ins -------------------------------------------------------------

void PlayMovie(const char*)
{
}
