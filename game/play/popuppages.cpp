// The popup pages: full pages over the frozen table (preferences, help,
// hot keys, rankings, the card choice), run as a chain by RunPopup. Each
// page is built once and, but for the help page, baked into the table
// buffer; a common frame loop then calls the page's update until it is
// done.
#include "game/play/popuppages.h"

#include "game/core/catalogue.h"
#include "game/core/errorbox.h"
#include "game/core/history.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/netstate.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/startup.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "game/core/vecmath.h"
#include "game/netplay/netplay.h"
#include "game/play/backgroundsave.h"
#include "game/play/cue.h"
#include "game/play/framerate.h"
#include "game/play/framesteps.h"
#include "game/play/gamekeys.h"
#include "game/play/gamescreen.h"
#include "game/play/poolbuttons.h"
#include "game/play/popupkit.h"
#include "game/play/popups.h"
#include "game/play/sidecontrols.h"
#include "game/view/ballpass.h"
#include "game/view/blitters.h"
#include "game/view/cursor.h"
#include "game/view/display.h"
#include "game/view/fonts.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/surface.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"
#include "platform/file.h"
#include "platform/keys.h"
#include "platform/path.h"
#include "platform/window.h"
#include "rigkit/input.h"
#include "rigkit/sound.h"
#include "rigkit/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

// Made by RunPopup before the builder runs, because the builders load their picture into it;
// FreePopupPage frees it.
Sprite* g_PageSprite = nullptr;
bool (*g_PageUpdate)() = nullptr;
// The copy HidePage puts back to show the table without the page.
std::uint16_t* g_PageBackground = nullptr;
// The table buffer as the page loop found it at its start, with the page in it where that was
// baked; put back when Shift is let go.
std::uint16_t* g_PageScreen = nullptr;
PoolHotStateButton** g_PageStateButtons = nullptr;
PoolSpinnerButton** g_PageSpinners = nullptr;
PoolHotButton** g_PageButtons = nullptr;
std::uint16_t g_PageButtonCount = 0;
// Borrowed pointers to the controls in the button arrays: just the array is deleted through this
// name, the controls through their own arrays.
PoolHotZone** g_PageZones = nullptr;
std::uint16_t g_PageZoneCount = 0;
Sprite* g_PrefStatesSprite = nullptr;
// Set while Shift holds the page off the screen; the page's update and the tracking of its zones
// rest meanwhile.
std::uint8_t g_PageHidden = 0;
std::int32_t g_HelpRect[4] = {0, 0, 0, 0};
std::int32_t g_HelpPageItem = -1;
std::uint8_t g_HelpArmed = 0;
std::uint8_t g_HelpPressed = 0;
// Set while the mouse button is down over an item and acted on once g_HelpPressed is 0 again, so a
// help item works on the release.
std::uint8_t g_HelpClicked = 0;
// The card chosen but not yet answered, for a human and a computer player alike; -1 for none.
std::int32_t g_CardPicked = -1;
// Game time from which the computer's wait is counted: first the building of the page, then its
// pick.
std::uint32_t g_CardPageTime = 0;

namespace {

constexpr std::uint32_t kTextHelpDocument = 6000;
constexpr std::uint32_t kTextCardHint = 6018;
constexpr std::uint32_t kTextCardTitle = 6019;
constexpr std::uint32_t kTextRankingsHint = 6020;
constexpr std::uint32_t kTextRankingsTitle = 6021;
constexpr std::uint32_t kTextRankingsSubtitle = 10009;
constexpr std::uint32_t kTextHandBase = 10010;

constexpr int kFont = 1;
constexpr std::int32_t kHintX = 110;
constexpr std::int32_t kHintY = 565;
constexpr std::uint32_t kComputerDelayMs = 500;

constexpr RgbColour kGrey{195, 195, 195};

constexpr int kPrefsStateButtons = 9;
constexpr int kPrefsHotButtons = 3;
constexpr int kPrefsSpinners = 3;
constexpr int kHotKeysButtons = 2;
constexpr float kDimmedFactor = 0.55f;

void OutOfMemory()
{
    FatalErrorBoxText(1, LookupText(kTextOutOfMemory));
}

// Every allocation of a page must succeed: the loop and the updates use
// every entry.
template <class T> T* Made(T* made)
{
    if (!made)
        OutOfMemory();
    return made;
}

std::uint16_t* NewScreenCopy()
{
    return Made(new (std::nothrow) std::uint16_t[kSavedBackgroundBytes / sizeof(std::uint16_t)]);
}

// Escape's release closes the page to next; otherwise done stands.
bool LeaveTo(std::uint16_t next, bool done)
{
    if (!g_LeaveRequested)
        return done;
    // Taken once: if the request stayed set, Escape on the hot keys page would close the help page
    // that follows it as well.
    g_LeaveRequested = 0;
    g_PopupPage = next;
    return true;
}

std::int32_t FrameWidth(Sprite* sprite)
{
    const std::uint8_t* data = sprite ? sprite->GetFrame(0) : nullptr;
    return data ? static_cast<std::int32_t>(ReadSpriteFrameHeader(data).width) : 0;
}

std::int32_t FrameHeight(Sprite* sprite)
{
    const std::uint8_t* data = sprite ? sprite->GetFrame(0) : nullptr;
    return data ? static_cast<std::int32_t>(ReadSpriteFrameHeader(data).height) : 0;
}

std::intptr_t QueryRules(std::int32_t query, std::intptr_t a, std::intptr_t b)
{
    // Without a rules hook each query answers 0, which the card page then uses as a frame number.
    return g_Match.m_queryRules ? g_Match.m_queryRules(query, a, b) : 0;
}

struct PagePlace {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The table as it stands, the controls taken off it.
void CommonStart()
{
    // Each builder calls this first: controls off, old spans restored, balls drawn and the result
    // presented, so the page is drawn over a finished table picture.
    if (g_GameScreen)
        g_GameScreen->ResetControls(1);
    RestoreDirtySpans();
    if (g_InGame)
        RenderBalls();
    g_PresentFrame(1);
}

// Loads the page picture and centres its frame 0; drawn there, marked or
// not.
PagePlace PlacePage(const char* picture, std::uint8_t mark)
{
    g_PageSprite->Load(picture);
    const RunExtent extent = MeasureRuns(g_PageSprite->GetFrame(0));
    PagePlace p;
    p.width = extent.width;
    p.height = extent.height;
    // Centred by the run extent, not by the header's width: on a display 800 wide an extent of 501
    // gives (800 - 501) / 2 = 149.
    p.left = (plat::kDisplayWidth - p.width) / 2;
    p.top = (plat::kDisplayHeight - p.height) / 2;
    // Kept in the sprite because HelpPageUpdate draws the page at this place again in each update.
    g_PageSprite->m_x = p.left;
    g_PageSprite->m_y = p.top;
    g_PageSprite->Draw(p.left, p.top, 1.0f, 0, kBlendNormal, mark);
    return p;
}

void BakePage()
{
    // Call it when the fixed part of the page is drawn and before its controls are: what is in the
    // frame now becomes the background that is restored under the controls.
    g_PageBackground = NewScreenCopy();
    if (g_PageBackground)
        BakeFrameIntoBackground(g_PageBackground);
    InvalidateScreen();
}

// The table buffer as it stands, into a new copy.
std::uint16_t* CopyOfTableBuffer()
{
    std::uint16_t* copy = NewScreenCopy();
    if (!copy)
        return nullptr;
    std::uint16_t* table = g_TableBuffer.LockAt(0, 0);
    if (!table) {
        OutOfMemory();
        return copy;
    }
    // Copied row by row because the table's rows lie g_TablePitch pixels apart, while the copy is
    // packed at kSavedBackgroundWidth. The pitch is added to a 16-bit pointer, so it counts
    // pixels, not bytes.
    for (std::int32_t y = 0; y < kSavedBackgroundHeight; ++y)
        std::memcpy(copy + static_cast<std::ptrdiff_t>(y) * kSavedBackgroundWidth,
            table + static_cast<std::ptrdiff_t>(y) * g_TablePitch,
            kSavedBackgroundWidth * sizeof(std::uint16_t));
    g_TableBuffer.Unlock();
    return copy;
}

// Puts a saved table buffer back and repaints the whole screen from it.
void ShowTableBuffer(const std::uint16_t* saved)
{
    // The page loop hands this flag to Track as force, which gets the standing hot buttons drawn
    // again over the restored buffer.
    g_HudRedrawAll = 1;
    if (saved)
        RestoreBackground(saved);
    AddDirtySpan(1, 0, 0, plat::kDisplayWidth - 1, plat::kDisplayHeight);
    InvalidateScreen();
    RestoreDirtySpans();
}

// Takes the page off the screen: the table without it shows again.
void HidePage()
{
    g_HudRedrawAll = 1;
    if (g_GameScreen)
        g_GameScreen->Draw();
    ShowTableBuffer(g_PageBackground);
    g_PageHidden = 1;
}

// ---- page 1, preferences ----

// The settings each state button shows, and its states' frames.
struct StateRow {
    std::int32_t dx;
    std::int32_t dy;
    bool fromRight; // dx from L + W instead of L
    bool fromBottom; // dy from T + H instead of T
    int states;
    std::int32_t frames[3]; // normal frame of states 0..2 (armed, pressed follow)
};

// The order is binding: a row's index is the case number in SettingState and ApplyStateClick, and
// buttons 1 and 2 are also picked by index elsewhere. Negative offsets go with the right or bottom
// edge: -99 with fromBottom means B - 99.
constexpr StateRow kStateRows[kPrefsStateButtons] = {
    {122, 183, false, false, 2, {6, 8, 0}}, // quick tips
    {122, 240, false, false, 3, {4, 2, 0}}, // play mode
    {325, 240, false, false, 2, {10, 12, 0}}, // display
    {171, 114, false, false, 2, {6, 8, 0}}, // sound effects
    {324, 114, false, false, 2, {6, 8, 0}}, // voice
    {523, 114, false, false, 2, {6, 8, 0}}, // music
    {325, -99, false, true, 3, {10, 12, 14}}, // disconnect
    {325, 183, false, false, 2, {6, 8, 0}}, // glow
    {-60, 183, true, false, 2, {6, 8, 0}}, // custom balls
};

bool SoundSwitch(std::uint32_t bit)
{
    return g_SoundManager && (g_SoundManager->m_switches & bit) != 0;
}

// The state each button shows for the settings as they stand.
std::int32_t SettingState(int i)
{
    // For the switches state 0 is on and 1 is off, the reverse of the setting's value. Cases 1 and
    // 6 use the setting itself as the state.
    switch (i) {
    case 0:
        return g_Prefs.UseQuickTips ? 0 : 1;
    case 1:
        return g_Prefs.GamePlayMode;
    case 2:
        return g_Prefs.Fullscreen ? 0 : 1;
    case 3:
        return SoundSwitch(kSoundEffects) ? 0 : 1;
    case 4:
        return SoundSwitch(kSoundVoice) ? 0 : 1;
    case 5:
        return SoundSwitch(kSoundMusic) ? 0 : 1;
    case 6:
        return g_Disconnect;
    case 7:
        return g_Prefs.Glow != 0 ? 0 : 1;
    default:
        return g_Prefs.CustomBalls ? 0 : 1;
    }
}

void ShowSettingStates()
{
    for (int i = 0; i < kPrefsStateButtons; ++i) {
        PoolHotStateButton* b = g_PageStateButtons[i];
        // The lower bound of 1 keeps the modulus from being 0 for a button without states. Adding
        // n brings a negative setting into range: -1 of 3 becomes 2.
        const std::int32_t n = std::max<std::int32_t>(b->stateCount, 1);
        b->state = ((SettingState(i) % n) + n) % n;
    }
}

int CurrentVolume(int i)
{
    if (!g_SoundManager)
        return 0;
    // The setters are called with -1 for what they return, the level now in force.
    return i == 0 ? g_SoundManager->SetSfxVolume(-1)
        : i == 1  ? g_SoundManager->SetVoiceVolume(-1)
                  : g_SoundManager->SetMusicVolume(-1);
}

void SetVolume(int i, int value)
{
    if (!g_SoundManager)
        return;
    if (i == 0)
        g_SoundManager->SetSfxVolume(value);
    else if (i == 1)
        g_SoundManager->SetVoiceVolume(value);
    else
        g_SoundManager->SetMusicVolume(value);
}

void ApplyStateClick(int i, std::int32_t state)
{
    // state is already the new one, since Click moved it on before Update returned. The switches
    // flip their setting instead of copying state, so both agree as long as ShowSettingStates ran
    // before the first click.
    switch (i) {
    case 0:
        g_Prefs.UseQuickTips = g_Prefs.UseQuickTips ? 0 : 1;
        break;
    case 1:
        g_Prefs.GamePlayMode = state;
        g_ShotGuideDirty = 1;
        break;
    case 2:
        SwitchDisplayMode();
        break;
    case 3:
        if (g_SoundManager)
            g_SoundManager->ToggleSfx();
        break;
    case 4:
        if (g_SoundManager)
            g_SoundManager->ToggleVoice();
        break;
    case 5:
        if (g_SoundManager)
            g_SoundManager->ToggleMusic();
        break;
    case 6:
        g_Disconnect = static_cast<std::uint16_t>(state);
        break;
    case 7:
        g_Prefs.Glow = g_Prefs.Glow == 0 ? 1 : 0;
        // The setting is changed first because the rules are told its new value; the ball sprites
        // are then invalidated, as they show the glow.
        QueryRules(kQueryGlowChanged, g_Prefs.Glow, -1);
        InvalidateBallSprites();
        break;
    default:
        g_Prefs.CustomBalls = g_Prefs.CustomBalls ? 0 : 1;
        QueryRules(kQueryLooksChanged, -1, -1);
        InvalidateBallSprites();
        if (g_GameScreen)
            g_GameScreen->ClearBallTray();
        break;
    }
}

PoolHotButton* PopupButton(std::int32_t x, std::int32_t y)
{
    return Made(new (std::nothrow) PoolHotButton(x, y, "popup_button.kla", x + 9, y + 7, x + 42, y + 42));
}

void BuildPrefsPage()
{
    CommonStart();
    const PagePlace p = PlacePage("prefs.kla", 0);
    // Baked before a control exists, so restoring the area under a button brings back the bare
    // page and not an old button picture.
    BakePage();
    g_PrefStatesSprite = Made(new (std::nothrow) Sprite);
    if (g_PrefStatesSprite)
        g_PrefStatesSprite->Load("pref_states.kla");
    const std::int32_t L = p.left;
    const std::int32_t T = p.top;
    const std::int32_t R = p.left + p.width;
    const std::int32_t B = p.top + p.height;

    g_PageButtons = Made(new (std::nothrow) PoolHotButton* [kPrefsHotButtons] {});
    g_PageButtonCount = kPrefsHotButtons;
    g_PageButtons[0] = PopupButton(R - 60, B - 99);
    g_PageButtons[1] = PopupButton(R - 60, B - 50);
    g_PageButtons[2] = PopupButton(R - 60, T + 240);

    g_PageStateButtons = Made(new (std::nothrow) PoolHotStateButton* [kPrefsStateButtons] {});
    for (int i = 0; i < kPrefsStateButtons; ++i) {
        const StateRow& row = kStateRows[i];
        const std::int32_t x = (row.fromRight ? R : L) + row.dx;
        const std::int32_t y = (row.fromBottom ? B : T) + row.dy;
        PoolHotStateButton* b = Made(
            new (std::nothrow) PoolHotStateButton(x, y, "popup_button.kla", x + 9, y + 7, x + 42, y + 42));
        g_PageStateButtons[i] = b;
        b->SetStateCount(static_cast<std::uint16_t>(row.states));
        // Armed and pressed share the frame after the normal one: a state with frame 8 shows 9
        // while hovered or held.
        for (int s = 0; s < row.states; ++s)
            b->SetState(s, g_PrefStatesSprite, row.frames[s], row.frames[s] + 1, row.frames[s] + 1);
    }
    // In a network game the play mode can be seen but not changed. A disabled button shows
    // frames[3]; setting that to 0 gives it the normal face, which factor then dims together with
    // the state picture.
    if (g_NetworkMode) {
        PoolHotStateButton* mode = g_PageStateButtons[1];
        mode->enabled = 0;
        mode->frames[3] = 0;
        mode->factor = kDimmedFactor;
    }

    g_PageSpinners = Made(new (std::nothrow) PoolSpinnerButton* [kPrefsSpinners] {});
    constexpr std::int32_t kSpinnerX[kPrefsSpinners] = {148, 301, 500};
    for (int i = 0; i < kPrefsSpinners; ++i) {
        const std::int32_t x = L + kSpinnerX[i];
        // The values follow the field order of SpinnerDesc: both button positions, the text's
        // place and its width of 20, the starting value, the maximum of 11, the two pictures and
        // the two hit rectangles.
        const SpinnerDesc desc{x, T + 87, x + 4, T + 142, x + 9, T + 122, 20,
            static_cast<std::uint32_t>(CurrentVolume(i)), 11, "spinner_up.kla", "spinner_dn.kla",
            {x + 11, T + 94, x + 27, T + 125}, {x + 12, T + 148, x + 28, T + 179}};
        g_PageSpinners[i] = Made(new (std::nothrow) PoolSpinnerButton(&desc));
    }

    // Entries 0 to 2 are the plain hot buttons, 3 to 11 the state buttons. PoolHotZone is their
    // second base, so each assignment adjusts the address; a raw copy of the pointers would break
    // Track.
    g_PageZones = Made(new (std::nothrow) PoolHotZone* [kPrefsHotButtons + kPrefsStateButtons] {});
    for (int i = 0; i < kPrefsHotButtons; ++i)
        g_PageZones[i] = g_PageButtons[i];
    for (int i = 0; i < kPrefsStateButtons; ++i)
        g_PageZones[kPrefsHotButtons + i] = g_PageStateButtons[i];
    g_PageZoneCount = kPrefsHotButtons + kPrefsStateButtons;
    // Has to come after SetStateCount, because the states are reduced to each button's count.
    ShowSettingStates();
}

void PrefsDefaults()
{
    SetDefaultOptions(g_Prefs);
    ShowSettingStates();
    for (int i = 0; i < kPrefsSpinners; ++i) {
        PoolSpinnerButton* s = g_PageSpinners[i];
        s->value = static_cast<std::uint16_t>(CurrentVolume(i));
        // The spinner keeps its text until it is null; dropping it makes the next Draw build one
        // for the new value.
        FreeSprite(s->valueText);
    }
    QueryRules(kQueryGlowChanged, g_Prefs.Glow, -1);
    QueryRules(kQueryLooksChanged, -1, -1);
    InvalidateBallSprites();
    // A resting hot button does not notice a new state by itself. The full redraw makes Track set
    // dirty, and the new pictures appear.
    g_HudRedrawAll = 1;
}

bool PrefsPageUpdate()
{
    bool done = false;
    // On a full redraw the display button takes its state from the setting again, so it shows the
    // mode in force whatever its own click counter says.
    if (g_HudRedrawAll) {
        PoolHotStateButton* display = g_PageStateButtons[2];
        display->state = g_Prefs.Fullscreen ? 0 : 1;
    }
    for (int i = 0; i < kPrefsStateButtons; ++i) {
        PoolHotStateButton* b = g_PageStateButtons[i];
        if (b->Update())
            ApplyStateClick(i, b->ShownState());
    }
    for (int i = 0; i < kPrefsHotButtons; ++i) {
        if (!g_PageButtons[i]->Update())
            continue;
        done = true;
        g_PopupPage = 0;
        // Button 0 stores the options and closes, button 1 loads the options again and closes,
        // button 2 sets the defaults and stays. Clicks above change the settings at once, so
        // leaving without saving needs that reload.
        if (i == 0) {
            SaveOptions(g_Prefs);
        } else if (i == 1) {
            LoadOptions(g_Prefs);
        } else {
            PrefsDefaults();
            done = false;
            // g_PopupPage was set to 0 above and has to name this page again, or the chain would
            // lose its place.
            g_PopupPage = kPreferencesPage;
        }
    }
    for (int i = 0; i < kPrefsSpinners; ++i) {
        PoolSpinnerButton* s = g_PageSpinners[i];
        if (s->Update())
            SetVolume(i, s->value);
    }
    return LeaveTo(0, done);
}

// ---- page 2, help ----

void BuildHelpPage()
{
    CommonStart();
    const PagePlace p = PlacePage("popup_help.kla", 1);
    g_HelpRect[0] = p.left;
    g_HelpRect[1] = p.top;
    g_HelpRect[2] = p.left + p.width;
    g_HelpRect[3] = p.top + p.height;
    // Not baked: the table buffer keeps the table without the page, which
    // is drawn again every frame.
    g_PageBackground = CopyOfTableBuffer();
    InvalidateScreen();
}

void PlayHelpMovie(const char* name)
{
    RKInput::Update();
    const plat::Rect whole{0, 0, plat::kDisplayWidth, plat::kDisplayHeight};
    g_PrimaryView.FillRect(0, whole);
    g_RenderTarget.FillRect(0, whole);
    char path[kGamePathSize];
    LocateFile(path, sizeof path, name, "movies");
    PlayMovie(path);
    // The game's current track is started again after the movie.
    if (g_SoundManager)
        g_SoundManager->PlayMusic(g_SoundManager->m_currentMusic, -1);
    // The movie took the whole screen, so the whole screen is restored from the table buffer. The
    // help page is not in that buffer; its next update draws it.
    AddDirtySpan(1, 0, 0, plat::kDisplayWidth - 1, plat::kDisplayHeight - 1);
    RestoreDirtySpans();
}

// The help document opens only when its text is a bare file name of a file
// in the program folder: a text table is data, and data must not steer the
// shell to any other file.
void OpenHelpDocument()
{
    const char* name = LookupText(kTextHelpDocument);
    if (!IsBareFileName(name))
        return;
    char path[kGamePathSize];
    const int n = std::snprintf(path, sizeof path, "%s\\%s", g_RKProgramDir, name);
    // snprintf returns the length the full path would need, so n at or above the buffer size means
    // a cut path; that is refused just like a missing file.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path || !plat::FileExists(plat::ToHostPath(path)))
        return;
    OpenWithShell(path);
}

bool HelpPageUpdate()
{
    bool done = false;
    const std::int32_t L = g_HelpRect[0];
    const std::int32_t T = g_HelpRect[1];
    const std::int32_t R = g_HelpRect[2];
    const std::int32_t x = FloatToInt(g_MousePos.x);
    const std::int32_t y = FloatToInt(g_MousePos.y);
    g_HelpPageItem = HelpItemAt(L, T, R, x, y);
    std::int32_t frame = 0;
    if (g_HelpPageItem >= 0) {
        // Two frames per item, counted downwards: item 0 has 13 and 14, item 2 has 9 and 10, item
        // 6 has 1 and 2, the second of each pair for pressed. Frame 0 shows no item lit.
        frame = 13 - 2 * g_HelpPageItem;
        if (!g_MouseLeftDown)
            g_HelpArmed = 1;
        g_CursorShape = 1;
        if (g_HelpArmed && g_MouseLeftDown) {
            g_HelpPressed = 1;
            g_HelpClicked = 1;
            ++frame;
        } else {
            g_HelpPressed = 0;
            // The button is up while g_HelpClicked remains from an earlier update: this is the
            // release, and the action follows below in the same call.
            if (g_HelpClicked && g_SoundManager)
                g_SoundManager->PlaySfx(kSoundClick, -1);
        }
    } else {
        // Leaving the items gives up the press, so a release outside does nothing.
        g_HelpClicked = 0;
    }
    g_PageSprite->Draw(g_PageSprite->m_x, g_PageSprite->m_y, 1.0f, frame, kBlendNormal, 1);
    if (g_HelpClicked && !g_HelpPressed) {
        // The item under the pointer at the release counts, even if the press began on another.
        // Item 6 takes the default branch and ends the chain.
        switch (g_HelpPageItem) {
        case 0:
            PlayHelpMovie("HowToShoot.smk");
            break;
        case 1:
            if (g_GameScreen)
                g_GameScreen->m_quickTipsPending = 1;
            g_PopupPage = kQuickTipsPage;
            done = true;
            break;
        case 2: {
            char name[kGamePathSize];
            std::snprintf(name, sizeof name, "%s.smk", g_CurrentGame ? g_CurrentGame->Dllname : "");
            PlayHelpMovie(name);
            break;
        }
        case 3:
            g_PopupPage = kHotKeysPage;
            done = true;
            break;
        case 4:
            OpenHelpDocument();
            break;
        case 5:
            PlayHelpMovie("advanced.smk");
            break;
        default:
            g_PopupPage = 0;
            done = true;
            break;
        }
        g_HelpPageItem = -1;
        // Without this the action would run again in each update while the pointer rests on an
        // item.
        g_HelpClicked = 0;
    }
    return LeaveTo(0, done);
}

// ---- page 3, hot keys ----

void BuildHotKeysPage()
{
    CommonStart();
    const PagePlace p = PlacePage("hotkeys.kla", 0);
    BakePage();
    const std::int32_t R = p.left + p.width;
    const std::int32_t B = p.top + p.height;
    // One rectangle serves both buttons, so the two pictures light up and click together like a
    // single control.
    const std::int32_t x0 = R - 120;
    const std::int32_t y0 = B - 42;
    const std::int32_t x1 = R - 20;
    const std::int32_t y1 = B - 9;
    g_PageButtons = Made(new (std::nothrow) PoolHotButton* [kHotKeysButtons] {});
    g_PageButtonCount = kHotKeysButtons;
    g_PageButtons[0]
        = Made(new (std::nothrow) PoolHotButton(R - 120, B - 42, "hotkeys_done.kla", x0, y0, x1, y1));
    // The pressed look is the hover frame.
    if (g_PageButtons[0])
        g_PageButtons[0]->frames[2] = 1;
    g_PageButtons[1]
        = Made(new (std::nothrow) PoolHotButton(R - 65, B - 47, "popup_button.kla", x0, y0, x1, y1));
    // The two pictures overlap: neither counts as covering the other.
    g_PageButtons[0]->ownerB = g_PageButtons[1]->GetOwner(1);
    g_PageButtons[1]->ownerB = g_PageButtons[0]->GetOwner(1);
    g_PageZones = Made(new (std::nothrow) PoolHotZone* [kHotKeysButtons] {});
    g_PageZones[0] = g_PageButtons[0];
    g_PageZones[1] = g_PageButtons[1];
    g_PageZoneCount = kHotKeysButtons;
}

bool HotKeysPageUpdate()
{
    bool done = false;
    for (int i = 0; i < kHotKeysButtons; ++i) {
        if (g_PageButtons[i]->Update()) {
            g_PopupPage = kHelpPage;
            done = true;
        }
    }
    // Escape leads back to the help page here, not to the table.
    return LeaveTo(kHelpPage, done);
}

// ---- page 5, rankings ----

struct Hand {
    std::int32_t cards[5];
    std::uint8_t dim; // bit k: card k does not make the hand
};

constexpr Hand kHands[8] = {
    {{1, 13, 12, 11, 10}, 0},
    {{10, 23, 36, 49, 4}, 0x10},
    {{8, 21, 34, 2, 15}, 0},
    {{50, 47, 44, 42, 41}, 0},
    {{34, 46, 6, 18, 30}, 0},
    {{2, 15, 28, 45, 10}, 0x18},
    {{26, 52, 9, 35, 21}, 0x10},
    {{46, 33, 24, 45, 4}, 0x1c},
};

// A text picture drawn once at x centred, then freed.
void DrawCentredTitle(std::uint32_t text, std::int32_t y, float factor, bool yFromHeight)
{
    Sprite* title = MakeTextSprite(kFont, "%s", LookupText(text) ? LookupText(text) : "");
    if (!title)
        return;
    const std::uint32_t width = static_cast<std::uint32_t>(FrameWidth(title));
    const std::int32_t x = static_cast<std::int32_t>((plat::kDisplayWidth - width) / 2u);
    // With yFromHeight the y argument is ignored and the text starts one text height below the top
    // edge, which leaves the first line to the title.
    title->Draw(x, yFromHeight ? FrameHeight(title) : y, factor, 0, kBlendNormal, 0);
    FreeSprite(title);
}

void BuildRankingsPage()
{
    CommonStart();
    SetTint(kColourWhite);
    DrawTextAt(kHintX, kHintY, kBlendNormal, kFont, "%s",
        LookupText(kTextRankingsHint) ? LookupText(kTextRankingsHint) : "");
    DrawCentredTitle(kTextRankingsTitle, 0, 1.0f, false);
    DrawCentredTitle(kTextRankingsSubtitle, 0, 0.7f, true);
    g_PageSprite->Load("deck.kla");
    for (int r = 0; r < 8; ++r) {
        // Two columns of four hands: r = 5 gives X = 27 + 408 = 435 and Y = 45 + 125 = 170.
        const std::int32_t X = 27 + 408 * (r / 4);
        const std::int32_t Y = 45 + 125 * (r % 4);
        const char* name = LookupText(kTextHandBase + static_cast<std::uint32_t>(r));
        name = name ? name : "";
        // The dark copy, 2 pixels to the right and down, has to be drawn first so that the yellow
        // text lies over its own shadow. The tint is global and holds for what is drawn next.
        SetTint(kColourNearBlack);
        DrawTextAt(X + 2, Y + 2, kBlendNormal, kFont, "%s", name);
        SetTint(kColourYellow);
        DrawTextAt(X, Y, kBlendNormal, kFont, "%s", name);
        g_SpriteTint = kGrey;
        DrawTextAt(X - 13, Y + 55, kBlendNormal, kFont, "%d", r + 1);
        for (int k = 0; k < 5; ++k) {
            // Bit k dims card k: 0x18 has bits 3 and 4 set, so the last two of the five cards are
            // drawn at 0.45.
            const float factor = (kHands[r].dim >> k) & 1u ? 0.45f : 1.0f;
            g_PageSprite->Draw(X + 70 * k, Y + 25, factor, kHands[r].cards[k], kBlendNormal, 0);
        }
    }
    BakePage();
}

bool RankingsPageUpdate()
{
    // Closes on the button being down anywhere on the screen; no release is waited for.
    if (!g_MouseLeftDown)
        return false;
    g_PopupPage = 0;
    return true;
}

// ---- page 6, card choice ----

std::int32_t CardX(int k)
{
    // The sixth card stands 40 further off: card 4 is at 455 and card 5 at 175 + 350 + 40 = 565.
    return 175 + 70 * k + (k == 5 ? 40 : 0);
}

std::int32_t CardPlayer()
{
    return g_GameScreen ? g_GameScreen->m_waitEvent : 0;
}

void BuildCardPage()
{
    CommonStart();
    g_PageSprite->Load("deck.kla");
    const char* titleText = LookupText(kTextCardTitle);
    Sprite* title = MakeTextSprite(kFont, "%s", titleText ? titleText : "");
    if (title) {
        const std::int32_t w = FrameWidth(title);
        SetTint(kColourNearBlack);
        title->Draw((plat::kDisplayWidth - w) / 2 + 2, 302, 0.85f, 0, kBlendNormal, 0);
        SetTint(kColourWhite);
        title->Draw((plat::kDisplayWidth - w) / 2, 300, 1.0f, 0, kBlendNormal, 0);
        FreeSprite(title);
    }
    SetTint(kColourWhite);
    const char* hint = LookupText(kTextCardHint);
    DrawTextAt(kHintX, kHintY, kBlendNormal, kFont, "%s", hint ? hint : "");
    const std::int32_t p = CardPlayer();
    for (int k = 0; k < 6; ++k) {
        const auto frame = static_cast<std::int32_t>(QueryRules(kQueryIcon, p, k));
        // The small cards are baked into the background; CardPageUpdate draws a chosen one at full
        // size over them.
        g_PageSprite->Draw(CardX(k), 200, 0.65f, frame, kBlendNormal, 0);
    }
    BakePage();
    g_CardPageTime = g_LogicClock.m_gameTime;
}

bool CardPageUpdate()
{
    const std::int32_t p = CardPlayer();
    const bool computer = IsComputerPlayer(p);
    const std::int32_t x = FloatToInt(g_MousePos.x);
    const std::int32_t y = FloatToInt(g_MousePos.y);
    const std::uint32_t now = g_LogicClock.m_gameTime;
    bool highlighted = false;
    for (int k = 0; k < 6; ++k) {
        const auto frame = static_cast<std::int32_t>(QueryRules(kQueryIcon, p, k));
        const std::int32_t hx = CardX(k) + 3;
        // The boxes are 65 columns wide and the cards 70 apart: card 0 takes 178 to 242 and card 1
        // starts at 248, so for a human at most one card is lit.
        const bool under = hx <= x && x <= hx + 64 && 201 <= y && y <= 291;
        if ((!computer && under) || (computer && g_CardPicked == k)) {
            // Drawn marked, so the large card is restored away and the baked small one shows again
            // once it is no longer chosen.
            g_PageSprite->Draw(CardX(k), 200, 1.0f, frame, kBlendNormal, 1);
            if (!computer) {
                g_CursorShape = 1;
                highlighted = true;
            }
        }
        // Holding the button picks the card under the pointer, so sliding on to another card
        // changes the pick until the release.
        if (!computer && g_MouseLeftDown && under)
            g_CardPicked = k;
        // The computer waits twice: with the page built at 10000 it picks at 10500 at the
        // earliest, its card is then shown large, and the answer goes out from 11000 on.
        if (computer && g_CardPicked == -1 && now - g_CardPageTime >= kComputerDelayMs) {
            g_CardPicked = static_cast<std::int32_t>(QueryRules(kQueryShellValue, p, 0));
            g_CardPageTime = now;
        }
    }
    // A human's pick counts when the button comes up over a card. The computer's answer also waits
    // while the left button is held down.
    if (!g_MouseLeftDown && g_CardPicked >= 0
        && ((!computer && highlighted) || (computer && now - g_CardPageTime >= kComputerDelayMs))) {
        if (g_SoundManager)
            g_SoundManager->PlaySfx(kSoundClick, -1);
        if (g_GameScreen)
            g_GameScreen->m_waitAnswer = g_CardPicked;
        g_PopupPage = 0;
        g_CardPicked = -1;
    }
    // A human who drags off the cards drops the pick, so letting go there answers nothing.
    if (!computer && !highlighted)
        g_CardPicked = -1;
    if (g_GameScreen)
        g_GameScreen->DrawScorePanel();
    // With a game screen the page ends when an answer is in. LeaveTo is not used, so Escape does
    // not close it: a card has to be chosen.
    return g_GameScreen ? g_GameScreen->m_waitAnswer >= 0 : g_PopupPage == 0;
}

void DeleteControl(PoolButton* b)
{
    delete b;
}

} // namespace

bool IsBareFileName(const char* name)
{
    // Two dots in a row are refused wherever they stand, so "a..b" fails as well. Below, path
    // separators, colons and blanks fail because they are not among the allowed characters.
    if (!name || !name[0] || std::strstr(name, ".."))
        return false;
    for (const char* c = name; *c; ++c) {
        const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')
            || *c == '_' || *c == '-' || *c == '.';
        if (!ok)
            return false;
    }
    return true;
}

std::int32_t HelpItemAt(std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t x, std::int32_t y)
{
    std::int32_t item = -1;
    for (std::int32_t i = 0; i < 6; ++i) {
        // Rows are 36 high and 42 apart: item 0 covers T + 57 to T + 92, item 1 starts at T + 99.
        if (L <= x && x <= R && T + 57 + 42 * i <= y && y <= T + 92 + 42 * i)
            item = i;
    }
    // Tested last on purpose of order: item 5 ends at T + 302, where this one begins, and on that
    // shared row item 6 wins from L + 117 on.
    if (L + 117 <= x && x <= R && T + 302 <= y && y <= T + 337)
        item = 6;
    return item;
}

void FreePopupPage()
{
    FreeSprite(g_PageSprite);
    if (g_PageStateButtons) {
        // Just the preferences page makes this array, so its constant is the length. g_PageButtons
        // is made by two pages with different lengths and needs the stored count.
        for (int i = 0; i < kPrefsStateButtons; ++i)
            DeleteControl(g_PageStateButtons[i]);
        delete[] g_PageStateButtons;
        g_PageStateButtons = nullptr;
    }
    if (g_PageSpinners) {
        for (int i = 0; i < kPrefsSpinners; ++i)
            delete g_PageSpinners[i];
        delete[] g_PageSpinners;
        g_PageSpinners = nullptr;
    }
    if (g_PageButtons) {
        for (int i = 0; i < g_PageButtonCount; ++i)
            DeleteControl(g_PageButtons[i]);
        delete[] g_PageButtons;
        g_PageButtons = nullptr;
    }
    g_PageButtonCount = 0;
    delete[] g_PageZones;
    g_PageZones = nullptr;
    delete[] g_PageScreen;
    g_PageScreen = nullptr;
    delete[] g_PageBackground;
    g_PageBackground = nullptr;
    // Freed after the state buttons, which point to this sprite without owning it.
    FreeSprite(g_PrefStatesSprite);
    g_PageZoneCount = 0;
}

void RunPopupPageLoop()
{
    const bool network = g_NetworkMode != 0;
    bool done = false;
    RestoreDirtySpans();
    g_PresentFrame(1);
    // Taken before the first update, so no hovered or pressed control gets into the copy.
    g_PageScreen = CopyOfTableBuffer();
    g_PageHidden = 0;
    bool alive = true;
    for (;;) {
        alive = RunFrameSteps(kPageSteps & kPumpStretch, network);
        // done is looked at one turn later, after the last update has been drawn and presented. A
        // pump that returns false ends the loop at once.
        if (!alive || done)
            break;
        RunFrameSteps(kPageSteps & kLogicStretch, network);
        // Of the pages, the rankings page alone keeps the cue input going.
        if (g_PopupPage == kRankingsPage)
            RunFrameSteps(kStepCueInputWithLogic, network);
        if (KeyHeld(plat::VK_SHIFT)) {
            // g_PageHidden turns the held key into a single change: the page is taken off once
            // when Shift goes down and put back once when it comes up.
            if (!g_PageHidden)
                HidePage();
        } else if (g_PageHidden) {
            ShowTableBuffer(g_PageScreen);
            RenderBalls();
            g_PageHidden = 0;
            g_CursorVisible = 1;
        }
        RunFrameSteps(kPageSteps & kRestoreStretch, network);
        if (!g_PageHidden) {
            // Back to the plain shape each frame; a control under the pointer sets 1 during its
            // update.
            g_CursorShape = 0;
            // Remembered beforehand because the update may already have put the next page, or 0,
            // into g_PopupPage.
            const std::uint16_t page = g_PopupPage;
            done = g_PageUpdate && g_PageUpdate();
            if (page == kCardPage && g_GameScreen)
                g_GameScreen->Draw();
        } else {
            // The page's update does not run while it is hidden, so it cannot finish; the table is
            // drawn with balls and cue instead.
            done = false;
            RenderBalls();
            if (g_CueSprite.m_valid)
                g_CueSprite.Draw(g_CueSprite.m_x, g_CueSprite.m_y, 1.0f, 0, kBlendNormal, 1);
            if (g_GameScreen)
                g_GameScreen->Update();
            g_CursorShape = 0;
        }
        RunFrameSteps(kPageSteps & kDrawStretch, network);
        if (!g_PageHidden && g_PageZones) {
            const bool force = g_HudRedrawAll != 0;
            for (std::uint16_t i = 0; i < g_PageZoneCount; ++i)
                g_PageZones[i]->Track(force);
            if (force && g_GameScreen)
                g_GameScreen->Draw();
        } else if (g_PageHidden && g_GameScreen) {
            g_GameScreen->Draw();
        }
        RunFrameSteps(kPageSteps & kPresentStretch, network);
    }
    // The message pump ended the loop, not the page, so the application shuts down; the cleanup
    // below still runs.
    if (!alive && !done)
        RKAppShutdown();
    // The time the page was up is not caught up.
    ResyncLogicClock();
    // Has to come before FreePopupPage, which deletes the copy the table is restored from. A page
    // closed while Shift hid it is off the screen already.
    if (!g_PageHidden)
        HidePage();
    FreePopupPage();
}

void RunPopup(std::uint16_t page)
{
    g_PopupPage = page;
    g_CursorVisible = 1;
    // Each page's update names its successor in g_PopupPage, and 0 ends the chain. The hot keys
    // page names the help page, for example, which is then built anew.
    while (g_PopupPage != 0) {
        const std::uint16_t current = g_PopupPage;
        if (current == kQuickTipsPage) {
            // The quick tips have no builder or update here: the game screen shows them, and the
            // chain goes on to the help page.
            if (g_GameScreen)
                g_GameScreen->ShowQuickTips();
            g_PopupPage = kHelpPage;
        } else {
            // Builder and update by page id; 4 is the quick tips above.
            struct PageKind {
                void (*build)();
                bool (*update)();
            };
            static constexpr PageKind kKinds[] = {{nullptr, nullptr}, {BuildPrefsPage, PrefsPageUpdate},
                {BuildHelpPage, HelpPageUpdate}, {BuildHotKeysPage, HotKeysPageUpdate}, {nullptr, nullptr},
                {BuildRankingsPage, RankingsPageUpdate}, {BuildCardPage, CardPageUpdate}};
            // The range test stands first, so an id beyond the table is not used as an index.
            // Entries 0 and 4 have no builder and end the chain too.
            if (current >= std::size(kKinds) || !kKinds[current].build) {
                // No such page: the chain ends.
                g_PopupPage = 0;
                continue;
            }
            const PageKind& kind = kKinds[current];
            g_PageSprite = Made(new (std::nothrow) Sprite);
            kind.build();
            g_PageUpdate = kind.update;
            RunPopupPageLoop();
        }
        // After an ordinary loop FreePopupPage has nothing left to do, since it nulls each pointer
        // it frees.
        if (!RKPumpMessages(0, false))
            FreePopupPage();
    }
}
