/*
 * Shows the modal panels over the table, such as questions, tips and match results, and returns
 * the number of the chosen button. Each Show function refuses a second panel, then RunPanel
 * constructs a PopupPanel, lets a builder lay it out and bake it into the background, and runs
 * RunModal's frame loop until an answer is nonzero. Mouse, keys, a bot's delay and the shared
 * g_PopupAnswer feed that answer; in network results FilterAnswer can turn it into a ready signal
 * that keeps the panel open. Construct, build, run is a fixed order, because the constructor
 * clears g_ResultsMode and RunModal clears g_PopupOpen.
 */
#include "game/play/popups.h"

#include "game/core/balls.h"
#include "game/core/bots.h"
#include "game/core/botshots.h"
#include "game/core/catalogue.h"
#include "game/core/errorbox.h"
#include "game/core/history.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/matchstate.h"
#include "game/core/netstate.h"
#include "game/core/physics.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/textids.h"
#include "game/core/util.h"
#include "game/netplay/netplay.h"
#include "game/play/backgroundsave.h"
#include "game/play/cue.h"
#include "game/play/framerate.h"
#include "game/play/framesteps.h"
#include "game/play/gamekeys.h"
#include "game/play/gamescreen.h"
#include "game/play/popupkit.h"
#include "game/view/ballpass.h"
#include "game/view/blitters.h"
#include "game/view/cursor.h"
#include "game/view/fonts.h"
#include "game/view/present.h"
#include "game/view/spancollector.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"
#include "game/view/tableobjects.h"
#include "platform/display.h"
#include "platform/keys.h"
#include "platform/time.h"
#include "platform/window.h"
#include "rigkit/sound.h"
#include "rigkit/window.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

// UpdateButtons starts each frame's result from this value, so a nonzero one closes the panel
// without a click. A click in the same frame overrides it.
std::uint32_t g_PopupAnswer = 0;
// The plat::timeGetTime() value at which RunModal began; the Escape grace and the bot delays count
// from it.
std::uint32_t g_PopupStart = 0;
// Set inside the build step, after the constructor has zeroed it. It makes Draw repaint the player
// rows and changes what Escape and the answers 1 and 3 mean.
std::uint8_t g_ResultsMode = 0;

namespace {

// Texts of the panels.
constexpr std::uint32_t kTextYes = 6001;
constexpr std::uint32_t kTextNo = 6002;
constexpr std::uint32_t kTextAnotherTip = 6003;
constexpr std::uint32_t kTextNoMoreTips = 6004;
constexpr std::uint32_t kTextHint = 6011;
constexpr std::uint32_t kTextWinnerCaption = 6031;
constexpr std::uint32_t kTextWinnerBase = 6041;
constexpr const char* kOkLabel = "OK";

// Also the number of the third button. A caller gets 3 when no panel could be shown, and
// FilterAnswer reads 3 in network results as the ready button.
constexpr std::int32_t kAnswerClosed = 3;
constexpr std::int32_t kAnswerSecond = 2;

constexpr int kFont = 1;
constexpr std::int32_t kPanelFrame = 3;
constexpr std::int32_t kNetworkRaise = 100;
constexpr std::int32_t kNetworkResultsRaise = 75;
constexpr std::int32_t kTextMargin = 40;
constexpr std::int32_t kHintX = 110;
constexpr std::int32_t kHintY = 565;

// Where a button's plate sits against its label, and how it draws.
constexpr std::int32_t kPlateLeftOfLabel = 55;
constexpr std::int32_t kPlateDrop = 3;
constexpr std::int32_t kPlateNormal = 0;
constexpr std::int32_t kPlateHover = 1;
constexpr std::int32_t kPlatePressed = 2;
constexpr float kDisabledFactor = 0.6f;

constexpr std::uint32_t kEscapeGraceMs = 500;
constexpr std::uint32_t kBotAnswerMs = 5000;
constexpr std::uint32_t kBotTimeOutMs = 60000;

// Balls this high are still dropping in; the panel waits until every one
// is this low.
constexpr float kSettleStartHeight = -5.0f;
// The wait begins at 10 but ends at 1.1. A ball at height 5 does not hold up a new panel, yet once
// a wait has begun it must come down to 1.1.
constexpr float kSettleHigh = 10.0f;
constexpr float kSettleLow = 1.1f;

// The results rows: two columns of two players, five icons each, and the
// shaded box behind the winner's lines.
constexpr std::int32_t kRowLeftEven = 75;
constexpr std::int32_t kRowLeftOdd = 415;
constexpr std::int32_t kRowTopFirst = 190;
constexpr std::int32_t kRowTopSecond = 300;
constexpr std::int32_t kNameAbove = 26;
constexpr std::int32_t kIconSlots = 5;
constexpr std::int32_t kIconStep = 50;
constexpr std::int32_t kDarkWidth = 177;
constexpr std::int32_t kDarkHeight = 50;
constexpr std::int32_t kDarkLeft = 36;
constexpr std::int32_t kDarkTop = 9;
constexpr float kDarkFactor = 0.45f;
constexpr std::int32_t kWinnerLineTop = 7;
constexpr std::int32_t kReadyRight = 250;

constexpr std::int32_t kGameTypeCardsA = 7;
constexpr std::int32_t kGameTypeCardsB = 15;

struct FrameSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Gives 0 by 0 for a null sprite or a frame without data, so layout sums can use the result
// unchecked.
FrameSize SizeOf(Sprite* sprite, std::int32_t frame = 0)
{
    const std::uint8_t* data = sprite ? sprite->GetFrame(frame) : nullptr;
    if (!data)
        return {};
    const SpriteFrameHeader h = ReadSpriteFrameHeader(data);
    return {static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height)};
}

// A text picture of a text shown as it stands; null for a missing or
// empty text (a gap in a text table).
Sprite* TextSprite(const char* text)
{
    // The text goes through "%s", so a percent sign in it is printed and not read as a format.
    return text && text[0] ? MakeTextSprite(kFont, "%s", text) : nullptr;
}

// The position is kept in the sprite itself, where DrawAtOwnPlace and the hit test of
// UpdateButtons read it back. The caller owns the sprite.
Sprite* PlacedTextSprite(const char* text, std::int32_t x, std::int32_t y)
{
    Sprite* sprite = TextSprite(text);
    if (sprite) {
        sprite->m_x = x;
        sprite->m_y = y;
    }
    return sprite;
}

void DrawAtOwnPlace(Sprite* sprite, float factor = 1.0f)
{
    if (sprite)
        sprite->Draw(sprite->m_x, sprite->m_y, factor, 0, kBlendNormal, 1);
}

// The player index of this machine's seat (0 outside network play).
std::uint32_t LocalPlayerIndex()
{
    for (std::int32_t i = 0; i < kMatchPlayers; ++i) {
        if (IsLocalPlayer(i))
            return static_cast<std::uint32_t>(i);
    }
    return 0;
}

bool IsCardGame()
{
    return g_CurrentGame
        && (g_CurrentGame->GameType == kGameTypeCardsA || g_CurrentGame->GameType == kGameTypeCardsB);
}

// Balls off the table are skipped. With none on it the result is -5, below both settle limits, so
// an empty table causes no wait.
float TallestBall()
{
    float tallest = kSettleStartHeight;
    for (const BallState& ball : g_Balls) {
        if (ball.m_onTable)
            tallest = std::max(tallest, ball.m_position.z);
    }
    return tallest;
}

// The count is clamped because it indexes per-player data such as g_NetReadyFlags.
std::int32_t PlayersOfMatch()
{
    return std::clamp<std::int32_t>(g_Match.m_playerCount, 0, kMatchPlayers);
}

struct RowOrigin {
    std::int32_t x;
    std::int32_t y;
};

// Players fill the grid row by row: 0 sits at (75, 190) from the panel's corner, 1 at (415, 190),
// 2 at (75, 300) and 3 at (415, 300).
RowOrigin RowOf(const PopupPanel& panel, int player)
{
    return {panel.m_left + (player % 2 == 0 ? kRowLeftEven : kRowLeftOdd),
        panel.m_top + (player < 2 ? kRowTopFirst : kRowTopSecond)};
}

// The winner's line: text 6041 - q; none when q names no text.
const char* WinnerLineText(std::intptr_t q)
{
    // The answer is the rules': any value, so the range is checked before
    // the subtraction.
    constexpr std::int64_t kBase = kTextWinnerBase;
    // The lowest q whose text number still fits 32 bits. For example q = 0 gives text 6041 and q =
    // -2 gives 6043, while q = 6042 would give -1 and is refused. The sums are done in 64 bits so
    // that neither limit wraps.
    constexpr std::int64_t kLowest = kBase - std::numeric_limits<std::uint32_t>::max();
    if (q > kBase || q < kLowest)
        return nullptr;
    return LookupText(static_cast<std::uint32_t>(kBase - static_cast<std::int64_t>(q)));
}

// Only a null label takes the default. An empty one is kept, gets no sprite from TextSprite and so
// leaves its button out.
const char* OrDefault(const char* label, std::uint32_t id)
{
    return label ? label : LookupText(id);
}

// The pressed entries count a press that began over a button: a button
// held down before it came under the mouse does not.
std::uint8_t s_leftWasDown = 0;

// Runs the panel a builder made, deletes it, and answers.
template <class Build> std::int32_t RunPanel(bool clearAnswer, Build&& build)
{
    // Raised before the panel exists, since the constructor may already run frames while balls
    // settle, and a popup asked for during those must be refused. RunModal lowers it, so a build
    // must be followed by the run.
    g_PopupOpen = 1;
    std::int32_t answer = 0;
    {
        // The inner scope destroys the panel, with its sprites and saved background, before the
        // answer is cleared and returned.
        PopupPanel panel;
        build(panel);
        answer = panel.RunModal();
    }
    // Cleared so that this panel's answer does not close the next one at once. Tips pass false and
    // leave the value standing.
    if (clearAnswer)
        g_PopupAnswer = 0;
    return answer;
}

} // namespace

// ---- the entry points ----

std::int32_t ShowPopup(const char* text, const char* firstLabel, const char* secondLabel)
{
    if (g_PopupOpen)
        return kAnswerClosed;
    // On a bot's turn nobody is there to choose, so the first answer is taken without showing a
    // panel.
    if (IsBotTurn())
        return 1;
    return RunPanel(true, [&](PopupPanel& p) {
        p.BuildQuestion(text, OrDefault(firstLabel, kTextYes), OrDefault(secondLabel, kTextNo));
    });
}

std::int32_t ShowMessagePopup(const char* text, const char* buttonLabel)
{
    if (g_PopupOpen)
        return kAnswerClosed;
    if (IsBotTurn())
        return 1;
    return RunPanel(true, [&](PopupPanel& p) { p.BuildMessage(text, buttonLabel ? buttonLabel : kOkLabel); });
}

std::int32_t ShowInfoPopup(const char* text)
{
    if (g_PopupOpen)
        return kAnswerClosed;
    // Unlike the question and the message, this one is shown on a bot's turn too.
    return RunPanel(true, [&](PopupPanel& p) { p.BuildInfo(text); });
}

std::int32_t ShowTipPopup(const char* text, const char* firstLabel, const char* secondLabel)
{
    if (g_PopupOpen || g_Prefs.AttractDemo)
        return kAnswerClosed;
    return RunPanel(false, [&](PopupPanel& p) {
        p.BuildTip(text, OrDefault(firstLabel, kTextAnotherTip), OrDefault(secondLabel, kTextNoMoreTips));
    });
}

std::int32_t ShowResultsPopup(
    const char* text, const char* firstLabel, const char* secondLabel, const char* thirdLabel)
{
    if (g_PopupOpen)
        return kAnswerClosed;
    const char* first = OrDefault(firstLabel, kTextYes);
    const char* second = OrDefault(secondLabel, kTextNo);
    const char* third = OrDefault(thirdLabel, kTextReady);
    // Read before the status is changed below. Answer 1 puts it back, and another answer marks
    // this seat as leaving.
    const std::uint16_t kept = LocalNetStatus();
    // The seat decides who is the winner, never the name: two players may
    // share one.
    if (g_NetworkMode && !IsLocalPlayer(g_Match.m_outcomePlayer)) {
        // Ready flags left from an earlier panel would count at once in AllPlayersReady, so they
        // are cleared before the new panel runs.
        ClearReadyFlags();
        SetLocalNetStatus(kNetStatusWaitingAnswer);
        // The waiting player gets a single button: the ready label, passed as button 1. The first
        // two labels are not used on this path.
        const std::int32_t answer = RunPanel(true, [&](PopupPanel& p) {
            g_ResultsMode = 1;
            p.BuildResultsWait(text, third);
        });
        SetLocalNetStatus(answer == 1 ? kept : kNetStatusLeaving);
        return answer;
    }
    if (g_NetworkMode) {
        ClearReadyFlags();
        SetLocalNetStatus(kNetStatusAnswering);
    }
    // Outside network play this branch also serves every result, whoever won, since there is one
    // screen to answer on.
    const std::int32_t answer = RunPanel(true, [&](PopupPanel& p) {
        g_ResultsMode = 1;
        p.BuildResults(text, first, second, third);
    });
    if (g_NetworkMode) {
        SendGenResponse(static_cast<std::uint32_t>(answer));
        SetLocalNetStatus(answer == 1 ? kept : kNetStatusLeaving);
    }
    return answer;
}

// Until the wait for peers lands the player on turn has always chosen.
std::int32_t WaitForPeerModal(std::int32_t)
{
    return 1;
}

// ---- the panel ----

PopupPanel::PopupPanel()
{
    g_ResultsMode = 0;
    // In the usual case no ball is high and the panel opens without running a frame.
    if (TallestBall() < kSettleHigh)
        return;
    const bool network = g_NetworkMode != 0;
    for (std::uint32_t frame = 0;; ++frame) {
        // A false return means the frames cannot go on. The constructor just gives up the wait,
        // and the pump at the top of RunModal's loop is asked again.
        if (!RunFrameSteps(EverySecondDrawn(kSettleSteps, frame), network))
            return;
        if ((frame & 1u) == 0 && TallestBall() <= kSettleLow)
            return;
    }
}

// The panel owns its sprites and the saved background. RunModal has already copied that background
// back by now.
PopupPanel::~PopupPanel()
{
    FreeSprite(m_message);
    for (Sprite*& label : m_labels)
        FreeSprite(label);
    FreeSprite(m_background);
    FreeSprite(m_buttonSprite);
    FreeSprite(m_hint);
    FreeSprite(m_winnerCaption);
    FreeSprite(m_winnerText);
    delete[] m_savedBackground;
    m_savedBackground = nullptr;
}

// Must come first in each builder, since texts and labels are placed from the edges it sets. The
// picture is loaded before PlaceExtent runs, which measures nothing itself and stores the corner
// in the background sprite.
void PopupPanel::Place(const char* picture, bool withButtons, bool results)
{
    m_background = new Sprite;
    m_background->Load(picture);
    if (withButtons) {
        m_buttonSprite = new Sprite;
        m_buttonSprite->Load("genbutton1.kla");
    }
    // The size comes from the runs of the panel's own frame, the one Draw shows, and not from
    // frame 0.
    const RunExtent extent = MeasureRuns(m_background->GetFrame(kPanelFrame));
    PlaceExtent(extent.width, extent.height, results);
}

// Centres the panel and, in network play, raises it by 75 for results or 100 otherwise. The raise
// comes before the bottom edge is computed, so the height stays the same. Right and bottom lie one
// past the last pixel.
void PopupPanel::PlaceExtent(std::int32_t width, std::int32_t height, bool results)
{
    m_left = (plat::kDisplayWidth - width) / 2;
    m_top = (plat::kDisplayHeight - height) / 2;
    if (g_NetworkMode)
        m_top -= results ? kNetworkResultsRaise : kNetworkRaise;
    m_right = m_left + width;
    m_bottom = m_top + height;
    if (m_background) {
        m_background->m_x = m_left;
        m_background->m_y = m_top;
    }
}

// Buttons count from 1 and their labels are stored at button - 1, while m_enabled and m_pressed
// are indexed by the button number itself. A button without a label is neither drawn nor
// clickable.
void PopupPanel::PlaceLabel(int button, const char* label, std::int32_t x, std::int32_t y)
{
    if (label)
        m_labels[button - 1] = PlacedTextSprite(label, x, y);
}

namespace {

// The main text, wrapped to the panel and centred; y from the text's
// height.
template <class TopOf> Sprite* BuildMainText(const PopupPanel& p, const char* text, TopOf&& topOf)
{
    // The text's height is known only after wrapping, so the builder passes a function that turns
    // the height into a top edge. In a panel 400 wide the text wraps at 360, and a result 300 wide
    // starts 50 from the left.
    const std::int32_t width = p.m_right - p.m_left;
    Sprite* sprite = BuildTextSprite(kFont, std::max(width - kTextMargin, 0), "%s", text ? text : "");
    const FrameSize size = SizeOf(sprite);
    if (sprite) {
        sprite->m_x = p.m_left + (width - size.width) / 2;
        sprite->m_y = topOf(size.height);
    }
    return sprite;
}

} // namespace

void PopupPanel::BuildQuestion(const char* text, const char* firstLabel, const char* secondLabel)
{
    Place("generic.kla", true, false);
    const std::int32_t height = m_bottom - m_top;
    // Centres the text in the panel less 40 rows and shifts it down 35. With a panel 200 high and
    // a text of 60, it starts at 35 + (200 - 60 - 40) / 2 = 85.
    m_message
        = BuildMainText(*this, text, [&](std::int32_t h) { return m_top + 35 + (height - h - 40) / 2; });
    PlaceLabel(1, firstLabel, m_left + 80, m_bottom - 38);
    PlaceLabel(2, secondLabel, m_right - 115, m_bottom - 38);
    m_enabled[0] = m_enabled[1] = m_enabled[2] = 1;
    Draw();
}

void PopupPanel::BuildMessage(const char* text, const char* label)
{
    Place("generic.kla", true, false);
    const std::int32_t height = m_bottom - m_top;
    m_message
        = BuildMainText(*this, text, [&](std::int32_t h) { return m_top + 30 + (height - h - 40) / 2; });
    PlaceLabel(1, label, m_right - 105, m_bottom - 38);
    m_enabled[0] = m_enabled[1] = 1;
    Draw();
}

// There is no label, so RunModal skips its Enter and Escape handling. The panel ends through
// g_PopupAnswer, or through FilterAnswer, which m_canTimeOut lets close it on a leave request or
// for a bot.
void PopupPanel::BuildInfo(const char* text)
{
    Place("generic.kla", false, false);
    const std::int32_t height = m_bottom - m_top;
    m_message
        = BuildMainText(*this, text, [&](std::int32_t h) { return m_top + 30 + (height - h - 40) / 2; });
    m_enabled[0] = 1;
    m_canTimeOut = 1;
    Draw();
}

void PopupPanel::BuildTip(const char* text, const char* firstLabel, const char* secondLabel)
{
    Place("generictip.kla", true, false);
    const std::int32_t height = m_bottom - m_top;
    m_message
        = BuildMainText(*this, text, [&](std::int32_t h) { return m_top + 30 + (height - h - 40) / 2; });
    PlaceLabel(1, firstLabel, m_left + 75, m_bottom - 38);
    PlaceLabel(2, secondLabel, m_right - 105, m_bottom - 38);
    m_enabled[0] = m_enabled[1] = m_enabled[2] = 1;
    Draw();
}

void PopupPanel::BuildResults(
    const char* text, const char* firstLabel, const char* secondLabel, const char* thirdLabel)
{
    Place("results.kla", true, true);
    m_message = BuildMainText(*this, text, [&](std::int32_t) { return m_top + 125; });
    PlaceLabel(1, firstLabel, m_right - 302, m_bottom - 43);
    PlaceLabel(2, secondLabel, m_right - 115, m_bottom - 43);
    // In network play only the ready button starts enabled. RunModal enables 1 and 2 once all
    // players are ready, so the winner cannot decide before that.
    if (g_NetworkMode) {
        PlaceLabel(3, thirdLabel, m_left + 75, m_bottom - 43);
        m_enabled[0] = m_enabled[3] = 1;
    } else {
        m_enabled[0] = m_enabled[1] = m_enabled[2] = 1;
    }
    DrawResults();
}

void PopupPanel::BuildResultsWait(const char* text, const char* label)
{
    Place("results.kla", true, true);
    m_message = BuildMainText(*this, text, [&](std::int32_t) { return m_top + 125; });
    PlaceLabel(1, label, m_left + 75, m_bottom - 43);
    m_enabled[0] = m_enabled[1] = 1;
    // With this flag set, FilterAnswer takes button 1 in results mode as "ready" and not as an
    // answer, and a leave request that reaches it closes the panel.
    m_canTimeOut = 1;
    DrawResults();
}

namespace {

// What every drawing of a panel starts from: the table as it stands, the
// controls taken off it.
void DrawTableUnderPanel()
{
    // The order matters: restoring the dirty spans brings back the bare table, so the balls are
    // rendered after it, and the panel is drawn over both.
    if (g_GameScreen)
        g_GameScreen->ResetControls(1);
    RestoreDirtySpans();
    InvalidateBallSprites();
    if (g_InGame)
        RenderBalls();
    g_PresentFrame(1);
}

} // namespace

void PopupPanel::Draw()
{
    // A results panel is drawn again with its rows, whatever the game.
    if (g_ResultsMode) {
        DrawResults();
        return;
    }
    DrawTableUnderPanel();
    if (m_background)
        m_background->Draw(m_left, m_top, 1.0f, kPanelFrame, kBlendNormal, 1);
    SetTint(kColourWhite);
    DrawAtOwnPlace(m_message);
    SaveAndBake();
}

// Draws the name and icons of one player and, for the winner, the shade. The winner's two lines
// are only created here; UpdateButtons draws them each frame, because their tint follows the
// buttons.
void PopupPanel::DrawPlayerRow(int player, Sprite& deck, Sprite& dark)
{
    const RowOrigin row = RowOf(*this, player);
    SetTint(kColourYellow);
    DrawTextAt(row.x, row.y - kNameAbove, kBlendNormal, kFont, "%s", PlayerName(player));
    if (g_Match.m_queryRules) {
        for (std::int32_t k = 0; k < kIconSlots; ++k) {
            const std::intptr_t frame = g_Match.m_queryRules(kQueryIcon, player, k);
            // A negative frame means the slot is empty; the slots after it are still asked for.
            if (frame >= 0)
                deck.Draw(
                    row.x + kIconStep * k, row.y, 1.0f, static_cast<std::int32_t>(frame), kBlendNormal, 1);
        }
    }
    // The winner's part needs both the outcome player and a negative outcome; other outcomes show
    // no winner.
    if (player != g_Match.m_outcomePlayer || g_Match.m_outcome >= 0)
        return;
    SetTint(kColourNearBlack);
    dark.Draw(row.x + kDarkLeft, row.y + kDarkTop, kDarkFactor, 0, kBlendNormal, 1);
    // Made once and kept in the panel, since this row is drawn again each time the panel returns
    // from hiding.
    if (!m_winnerCaption) {
        m_winnerCaption = TextSprite(LookupText(kTextWinnerCaption));
        if (m_winnerCaption) {
            // Centred in the shaded box: a caption 77 wide starts (177 - 77) / 2 = 50 inside it.
            m_winnerCaption->m_x = row.x + kDarkLeft + (kDarkWidth - SizeOf(m_winnerCaption).width) / 2;
            m_winnerCaption->m_y = row.y + kWinnerLineTop;
        }
    }
    if (!m_winnerText) {
        // Without a rules function q is 0, which selects text 6041.
        const std::intptr_t q = g_Match.m_queryRules ? g_Match.m_queryRules(kQueryRating, player, 0) : 0;
        m_winnerText = TextSprite(WinnerLineText(q));
        if (m_winnerText) {
            const FrameSize size = SizeOf(m_winnerText);
            m_winnerText->m_x = row.x + kDarkLeft + (kDarkWidth - size.width) / 2;
            // Placed one text height below the caption's top, so the two lines stack if they are
            // equally high.
            m_winnerText->m_y = row.y + kWinnerLineTop + size.height;
        }
    }
}

void PopupPanel::DrawResults()
{
    DrawTableUnderPanel();
    if (m_background)
        m_background->Draw(m_left, m_top, 1.0f, kPanelFrame, kBlendNormal, 1);
    SetTint(kColourWhite);
    DrawAtOwnPlace(m_message);

    Sprite deck;
    deck.Load("small_deck.kla");
    // The shade behind the winner's lines: a box of tint pixels.
    Sprite dark;
    // The collector is shared, so it is reset to the box's 50 rows before the pixels go in. The
    // finished sprite is then moved into the local one, which is freed at the end of this method.
    g_SpanCollector.Reset(kDarkHeight);
    for (std::int32_t y = 0; y < kDarkHeight; ++y)
        for (std::int32_t x = 0; x < kDarkWidth; ++x)
            g_SpanCollector.AddAlphaPixel(
                static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), 255, 0);
    g_SpanCollector.BuildSprite(0, 0, kDarkWidth, kDarkHeight);
    if (g_SpanCollector.m_result)
        dark.TakeOver(*g_SpanCollector.m_result);

    const std::int32_t players = PlayersOfMatch();
    for (std::int32_t i = 0; i < players; ++i)
        DrawPlayerRow(i, deck, dark);
    deck.Free();
    dark.Free();
    SaveAndBake();
}

void PopupPanel::SaveAndBake()
{
    // Allocated on the first drawing and reused when the panel comes back after Hide. If it fails,
    // nothing is baked, and the later restores test for null.
    if (!m_savedBackground) {
        m_savedBackground = new (std::nothrow) std::uint16_t[kSavedBackgroundBytes / sizeof(std::uint16_t)];
        if (!m_savedBackground) {
            FatalErrorBoxText(1, LookupText(kTextOutOfMemory));
            return;
        }
    }
    // From here the panel is part of the background, so each frame's span restore brings back the
    // panel and not the table. The saved copy is what Hide and the end of RunModal use to remove
    // it.
    BakeFrameIntoBackground(m_savedBackground);
    g_CursorVisible = 1;
    m_hidden = 0;
}

// Draws what changes from frame to frame and returns the clicked button, or g_PopupAnswer when
// none was clicked. A click is a press and a release over the same enabled button.
std::int32_t PopupPanel::UpdateButtons()
{
    std::int32_t result = static_cast<std::int32_t>(g_PopupAnswer);
    if (m_hint) {
        SetTint(kColourWhite);
        DrawAtOwnPlace(m_hint);
    }
    const FrameSize plate = SizeOf(m_buttonSprite);
    // True only in the frame where the mouse button goes down.
    const bool pressedNow = g_MouseLeftDown && !s_leftWasDown;
    for (int i = 1; i <= kPopupButtons; ++i) {
        Sprite* label = m_labels[i - 1];
        if (!label)
            continue;
        const FrameSize text = SizeOf(label);
        const std::int32_t x = label->m_x - kPlateLeftOfLabel;
        // Centres the plate on the label, 3 lower. With the label at y 500, a text 20 high and a
        // plate 40 high, this is 500 + 10 + 3 - 20 = 493.
        const std::int32_t y = label->m_y + text.height / 2 + kPlateDrop - plate.height / 2;
        const float mx = g_MousePos.x;
        const float my = g_MousePos.y;
        const bool over = m_enabled[i] && mx >= static_cast<float>(x)
            && mx <= static_cast<float>(x + plate.width) && my >= static_cast<float>(y)
            && my <= static_cast<float>(y + plate.height);
        std::int32_t frame = kPlateNormal;
        if (over) {
            SetTint(kColourBlue);
            g_CursorShape = 1;
            frame = kPlateHover;
            // The release is tested before a new press, so one frame cannot both arm a button and
            // fire it.
            if (m_pressed[i] && !g_MouseLeftDown) {
                if (g_SoundManager)
                    g_SoundManager->PlaySfx(kSoundClick, -1);
                result = i;
                m_pressed[i] = 0;
            } else if (!m_pressed[i] && pressedNow) {
                m_pressed[i] = 1;
            }
            if (m_pressed[i])
                frame = kPlatePressed;
        } else {
            SetTint(kColourNearBlack);
            // Leaving the button drops the press. Sliding back with the mouse button still down
            // does not arm it again, because pressedNow is then false.
            m_pressed[i] = 0;
        }
        const float factor = m_enabled[i] ? 1.0f : kDisabledFactor;
        if (m_buttonSprite)
            m_buttonSprite->Draw(x, y, factor, frame, kBlendNormal, 1);
        label->Draw(label->m_x, label->m_y, factor, 0, kBlendNormal, 1);
        // The card games' colour cycle comes with their rules; the winner's
        // lines take the button's colour.
        DrawAtOwnPlace(m_winnerCaption);
        DrawAtOwnPlace(m_winnerText);
    }
    // Updated after the loop, so that all buttons see the same press edge in one frame.
    s_leftWasDown = g_MouseLeftDown;
    SetTint(kColourWhite);
    if (g_NetworkMode && g_ResultsMode && IsCardGame()) {
        char marker[kTextBufferSize];
        std::snprintf(marker, sizeof marker, "(%s)", LookupText(kTextReady) ? LookupText(kTextReady) : "");
        const std::int32_t players = PlayersOfMatch();
        for (std::int32_t i = 0; i < players; ++i) {
            if (!g_NetReadyFlags[i])
                continue;
            Sprite* ready = TextSprite(marker);
            if (!ready)
                continue;
            const RowOrigin row = RowOf(*this, i);
            // Right-aligned 250 from the row's left edge: a marker 60 wide starts at 190. It is
            // level with the player's name.
            ready->Draw(
                row.x + kReadyRight - SizeOf(ready).width, row.y - kNameAbove, 1.0f, 0, kBlendNormal, 1);
            // The marker is built anew for each ready player in each frame, so it must be freed
            // here.
            FreeSprite(ready);
        }
    }
    return result;
}

// Turns a raw answer into the one that may close the panel. It also runs with 0, which is how a
// bot answers and how a leave request closes a panel that has no buttons.
std::int32_t PopupPanel::FilterAnswer(std::int32_t answer)
{
    if (g_LocalPlayerIsBot) {
        // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
        const std::uint32_t elapsed = plat::timeGetTime() - g_PopupStart;
        // On a panel that cannot time out, a bot gives 1 after 5 seconds if everyone is ready, it
        // is the host or button 1 is enabled. On the others it gives 3, at once as host and after
        // 60 seconds otherwise.
        if (!m_canTimeOut) {
            if (elapsed >= kBotAnswerMs && (AllPlayersReady() || g_NetIsHost || m_enabled[1]))
                answer = 1;
        } else if (g_NetIsHost || elapsed >= kBotTimeOutMs) {
            answer = kAnswerClosed;
        }
    }
    // Returns before the ready step below, which would otherwise turn this 3 into a ready signal
    // in network results.
    if (g_LeaveRequested && m_canTimeOut) {
        g_LeaveRequested = 0;
        return kAnswerClosed;
    }
    if (g_ResultsMode
        && ((answer == 1 && m_canTimeOut && m_enabled[1]) || (answer == kAnswerClosed && g_NetworkMode))) {
        // The player is ready; the winner's decision closes the panel.
        m_enabled[answer] = 0;
        SetPlayerReady(LocalPlayerIndex());
        // Still 0 while no decision has arrived, so the panel stays open; once g_PopupAnswer is
        // set, it becomes the answer.
        answer = static_cast<std::int32_t>(g_PopupAnswer);
    }
    return answer;
}

// Takes the panel off the screen but keeps its sprites and buffer, so that Draw can bring it back.
void PopupPanel::Hide()
{
    g_HudRedrawAll = 1;
    if (m_background)
        MarkSpriteFrameDirty(m_background, 1, m_left, m_top, kPanelFrame);
    // The clean table must be in the background before the dirty spans are restored, or they would
    // copy the panel back to the screen.
    if (m_savedBackground)
        RestoreBackground(m_savedBackground);
    RestoreDirtySpans();
    g_CursorVisible = 0;
    m_hidden = 1;
}

std::int32_t PopupPanel::RunModal()
{
    const bool network = g_NetworkMode != 0;
    std::int32_t answer = 0;
    // Taken after the constructor's wait, so the time balls spent dropping does not count towards
    // the grace or the delays.
    g_PopupStart = plat::timeGetTime();
    if (!m_hint)
        m_hint = PlacedTextSprite(LookupText(kTextHint), kHintX, kHintY);
    g_CursorVisible = 1;
    // A mouse button already held when the panel opens is not taken for a new press.
    s_leftWasDown = g_MouseLeftDown;
    if (g_LocalPlayerIsBot)
        SetPlayerReady(LocalPlayerIndex());

    bool quit = false;
    for (;;) {
        if (!RunFrameSteps(kPanelSteps & kPumpStretch, network)) {
            // If the pump stops while an answer is in hand, that answer is returned and no
            // shutdown is asked for here.
            quit = answer == 0;
            break;
        }
        // An answer from UpdateButtons is acted on only here, one pass later, so the frame that
        // shows the click is still presented.
        if (answer != 0)
            break;
        RunFrameSteps(kPanelSteps & kLogicStretch, network);
        // While the chat box is open, Enter, Escape, F7 and Shift are left to it; the mouse still
        // works the panel.
        const bool chatOpen = g_ChatBox != nullptr;

        if (m_labels[0] && !chatOpen) {
            if (g_LeaveRequested) {
                // An Escape in the panel's first moments is the one that
                // opened it, or a slip: it is dropped, not kept for later.
                g_LeaveRequested = 0;
                if (plat::timeGetTime() - g_PopupStart >= kEscapeGraceMs) {
                    if (network && g_ResultsMode) {
                        answer = kAnswerSecond;
                        // The waiting side records the second answer locally, while the deciding
                        // side sends it. Either way the loop ends at once, without FilterAnswer.
                        if (m_canTimeOut)
                            g_PopupAnswer = kAnswerSecond;
                        else
                            SendGenResponse(kAnswerSecond);
                        SetPlayerReady(LocalPlayerIndex());
                        break;
                    }
                    // Escape takes the highest enabled button: 2 when 1 and 2 are enabled, 1 when
                    // it is the only one, and 0, which leaves the panel open, when none is.
                    const std::int32_t last = m_enabled[3] ? 3 : m_enabled[2] ? 2 : m_enabled[1] ? 1 : 0;
                    answer = FilterAnswer(last);
                }
            } else if (g_KeyEnter && m_enabled[1]) {
                // The key flag is consumed, so one press of Enter answers once.
                g_KeyEnter = 0;
                answer = FilterAnswer(1);
            }
            if (answer)
                break;
        }

        // Both labels exist only on the deciding player's panel, so the waiting player's ready
        // button is not switched back on here.
        if (network && g_ResultsMode && m_labels[0] && m_labels[1])
            m_enabled[1] = m_enabled[2] = AllPlayersReady() ? 1 : 0;

        if (!chatOpen && !network && KeyHeld(plat::VK_F7) && g_ShotHistory && g_ShotHistory->m_undoHead) {
            g_PresentFrame(1);
            // The panel has to leave the background first, or the replay would run over its
            // picture.
            if (!m_hidden)
                Hide();
            if (StartReplay())
                RedrawTable();
            // Runs the replay's frames inside this pass, until it is idle or the pump stops. The
            // panel is still hidden afterwards and comes back on a later pass, once neither key
            // branch is taken.
            for (std::uint32_t pass = 0;
                 RunFrameSteps(kPanelReplaySteps & kPumpStretch, network) && ReplayState() != kReplayIdle;
                 ++pass)
                RunFrameSteps(EverySecondDrawn(kPanelReplaySteps & ~kPumpStretch, pass), network);
        } else if (!chatOpen && KeyHeld(plat::VK_SHIFT)) {
            if (!m_hidden)
                Hide();
        } else if (m_hidden) {
            // Draws and bakes the panel over the table as it is now, saving a fresh background and
            // clearing m_hidden.
            Draw();
        }

        // The mouse is read for the panel's buttons, so only while they
        // show.
        const FrameSteps steps = m_hidden ? kPanelSteps & ~kStepReadMouseAfterRestore : kPanelSteps;
        RunFrameSteps(steps & kRestoreStretch, network);
        if (!m_hidden) {
            // Reset each frame; UpdateButtons sets it to 1 while the mouse is over an enabled
            // button.
            g_CursorShape = 0;
            answer = FilterAnswer(UpdateButtons());
        } else {
            // With the panel hidden, the balls, the screen controls and the cue are drawn as on a
            // live table. The answer stays 0, so the panel cannot close through a button.
            g_CursorVisible = 0;
            RenderBalls();
            if (g_GameScreen) {
                g_GameScreen->Draw();
                g_GameScreen->Update();
            }
            if (g_CueSprite.m_valid)
                g_CueSprite.Draw(g_CueSprite.m_x, g_CueSprite.m_y, 1.0f, 0, kBlendNormal, 1);
        }
        RunFrameSteps(steps & (kDrawStretch | kPresentStretch), network);
    }
    if (quit)
        RKAppShutdown();

    // The whole screen is marked dirty so that the restore below replaces every part the panel
    // covered. The saved background has to be copied back before that restore reads it.
    AddDirtySpan(1, 0, 0, plat::kDisplayWidth - 1, plat::kDisplayHeight);
    InvalidateScreen();
    if (m_savedBackground)
        RestoreBackground(m_savedBackground);
    InvalidateBallSprites();
    RestoreDirtySpans();
    // The restore leaves the bare table; a panel asked for after the
    // frame's ball pass (the leave question, the help menu's) would have the
    // frame present it so.
    if (g_InGame)
        RenderBalls();
    ResyncLogicClock();
    // Lowered last, after the table is whole again, so a new popup can be accepted only from here
    // on.
    g_PopupOpen = 0;
    return answer;
}
