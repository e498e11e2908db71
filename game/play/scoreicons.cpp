// The score icons by game, beside the score panel's name plates: game 4's
// group icons, the ball icons of games 6 and 14 (hot zones, drawn once and
// left standing) and the card games' rules-defined icon strips with their
// stand-pat mark and button.
#include "game/core/balls.h"
#include "game/core/bots.h"
#include "game/core/catalogue.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/match.h"
#include "game/core/netstate.h"
#include "game/core/pathtests.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/netplay/netplay.h"
#include "game/play/gamescreen.h"
#include "game/play/hudbutton.h"
#include "game/play/poolbuttons.h"
#include "game/play/preview.h"
#include "game/play/scorepanel.h"
#include "game/view/blitters.h"
#include "game/view/present.h"
#include "game/view/shaders.h"
#include "game/view/spans.h"

#include <algorithm>

// Puts a row of small pictures below each player's name plate, with the game's id choosing between
// three ways of doing it. Each loader frees the former set first, since all three share
// m_scoreIconSprites and m_scoreIconCount. Game 4 draws its icons afresh on each call, while the
// ball icons and card strips stand on screen and are drawn again only when flagged. For the card
// strips, TrackStandPatIcons and EraseStandPatIcons raise the flags in m_scoreIconStates and
// DrawStandPatIcons acts on them. Positions come from the size of the name plate, so a plate may
// be built on the way.
std::int32_t g_LastTurnPlayer = 0;

namespace {

// Has to equal the spacing and width the score panel uses for its plates, or the icons drift away
// from the names.
constexpr std::int32_t kPlateSpacing = 172;
constexpr std::int32_t kPlateWidth = 157;
constexpr std::int32_t kStripStep = 28;
constexpr int kStripIcons = 5;
constexpr float kOffTurnFactor = 0.5f;
constexpr std::int32_t kBallIconRadius = 11;
constexpr std::int32_t kBallIconSize = 24;
constexpr std::int32_t kWhiteText = 5;

// Game 4's pictures, by index.
const char* const kGroupIconFiles[] = {
    "ct_highs.kla", "ct_mids.kla", "ct_lows.kla", "ct_sink.kla", "ct_red.kla", "ct_green.kla", "ct_blue.kla"};
constexpr int kSinkIcon = 3;
constexpr int kStripSprite = 0;
constexpr int kStandPatSprite = 1;

std::int32_t GameId()
{
    // With no game chosen the id is 0, which matches none of the branches below, so nothing is
    // built or drawn.
    return g_CurrentGame ? g_CurrentGame->GameID : 0;
}

bool BallIconGame()
{
    return GameId() == 6 || GameId() == 14;
}

bool CardGame()
{
    return GameId() == 7 || GameId() == 15;
}

// Without a rules hook the answer is 0. That reads as "no" for kQueryMayStandPat, but for
// kQueryIcon 0 is a drawable frame and only a negative answer means no icon.
std::intptr_t Query(std::int32_t code, std::intptr_t a, std::intptr_t b)
{
    return g_Match.m_queryRules ? g_Match.m_queryRules(code, a, b) : 0;
}

std::int32_t PlayerCount()
{
    return std::clamp<std::int32_t>(g_Match.m_playerCount, 0, kPlayerCount);
}

// Once the rack is over nobody is on turn, so icons that ask here fall back to their off-turn
// look.
bool OnTurn(std::int32_t i)
{
    return i == g_Match.m_currentPlayer && g_Match.m_rackOver == 0;
}

// The size of player i's name plate and the icons' offset from it; a plate
// that is missing is made again first.
struct PlateSize {
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t o = 0;
};
PlateSize Plate(std::int32_t i)
{
    Sprite* plate = NamePlate(i);
    PlateSize s;
    const std::uint8_t* frame = plate ? plate->GetFrame(0) : nullptr;
    if (frame) {
        const SpriteFrameHeader header = ReadSpriteFrameHeader(frame);
        s.w = static_cast<std::int32_t>(header.width);
        s.h = static_cast<std::int32_t>(header.height);
    }
    // Repeats the panel's centring: a plate 101 wide gives (157 - 101) / 2 = 28. A plate of 157 or
    // more gives 0, and one without a frame counts as 0 wide and gives 78.
    s.o = s.w < kPlateWidth ? (kPlateWidth - s.w) / 2 : 0;
    return s;
}

void DrawIcon(Sprite& s, std::int32_t x, std::int32_t y, float factor)
{
    s.Draw(x, y, factor, 0, 0, 1);
}

} // namespace

// For other game ids nothing is built and nothing is freed either; letting go of an older set is
// left to the loaders and FreeScoreIcons.
void GameScreen::BuildScoreIcons()
{
    if (GameId() == 4)
        LoadGroupIcons();
    else if (BallIconGame())
        CreateScoreIcons();
    else if (CardGame())
        LoadStandPatIcons();
}

void GameScreen::FreeScoreIcons()
{
    // The zones first: they point at the pictures.
    m_trackedZones.clear();
    // m_trackedZones holds plain pointers to the zones m_hotZones owns, so it has to be empty
    // before they are destroyed here.
    m_hotZones.clear();
    for (std::int32_t i = 0; i < m_scoreIconCount; ++i)
        m_scoreIconSprites[i].Free();
    m_scoreIconSprites.reset();
    // A count of 0 makes DrawGroupIcons and DrawStandPatIcons return early until a loader has run
    // again.
    m_scoreIconCount = 0;
    m_scoreIconStates.reset();
    m_scoreIconStateCount = 0;
}

void GameScreen::DrawScoreIcons()
{
    if (GameId() == 4)
        DrawGroupIcons();
    else if (BallIconGame())
        UpdateScoreIcons();
    else if (CardGame())
        DrawStandPatIcons();
    DrawScoreIconZones();
}

// ---- game 4 ----

void GameScreen::LoadGroupIcons()
{
    FreeScoreIcons();
    m_scoreIconCount = static_cast<std::int32_t>(std::size(kGroupIconFiles));
    m_scoreIconSprites = std::make_unique<Sprite[]>(static_cast<std::size_t>(m_scoreIconCount));
    for (std::int32_t i = 0; i < m_scoreIconCount; ++i)
        m_scoreIconSprites[i].Load(kGroupIconFiles[i]);
}

void GameScreen::DrawGroupIcons()
{
    // The set must be the seven group pictures: the indices below run up to 6, past the end of the
    // two-picture card set.
    if (m_scoreIconCount != static_cast<std::int32_t>(std::size(kGroupIconFiles)))
        return;
    Sprite* icons = m_scoreIconSprites.get();
    const bool custom = g_Prefs.CustomBalls != 0;
    // Per player: its own group's icon, and the two others for the player
    // on turn.
    static constexpr int kOwn[3][3] = {{6, 5, 4}, {5, 6, 4}, {4, 6, 5}};
    // Without custom balls: the group the player on turn still sinks.
    static constexpr int kGroup[3] = {2, 1, 0};
    static constexpr std::int32_t kGroupX[3] = {49, 48, 48};
    for (std::int32_t i = 0; i < PlayerCount(); ++i) {
        const PlateSize p = Plate(i);
        // Player 1 with a plate 101 wide gets 172 - 1 + 28 = 199. With custom balls that becomes
        // 249: the own group stands at 207, the sink icon at 249 and the two other groups at 297
        // and 322.
        std::int32_t x = kPlateSpacing * i - 1 + p.o;
        std::int32_t y = p.h;
        if (custom) {
            x += 50;
            y += 6;
        }
        const bool turn = OnTurn(i);
        if (turn)
            DrawIcon(icons[kSinkIcon], x, y - 3, 1.0f);
        // The tables have three rows, so a fourth player gets the sink icon at most.
        if (i >= 3)
            continue;
        if (custom) {
            DrawIcon(icons[kOwn[i][0]], x - 42, y - 3, turn ? 1.0f : kOffTurnFactor);
            if (turn) {
                DrawIcon(icons[kOwn[i][1]], x + 48, y - 3, 1.0f);
                DrawIcon(icons[kOwn[i][2]], x + 73, y - 3, 1.0f);
            }
        } else if (turn) {
            DrawIcon(icons[kGroup[i]], x + kGroupX[i], y - 3, 1.0f);
        }
    }
}

// ---- games 6 and 14 ----

void GameScreen::CreateScoreIcons()
{
    FreeScoreIcons();
    const std::int32_t count = PlayerCount();
    m_scoreIconCount = count;
    m_scoreIconSprites = std::make_unique<Sprite[]>(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        Sprite& s = m_scoreIconSprites[i];
        // Ball 1 is only the pattern for size and pose; the copy's colour index is replaced by the
        // player's number from 1 up. Present and previous index are set alike, so the renderer has
        // no difference between two colours to show.
        BallState ball
            = BallPictureRecord(g_Balls[1], static_cast<float>(kBallIconRadius), m_trayCamera, false);
        ball.m_colourIndex = i + 1;
        ball.m_previousColourIndex = i + 1;
        RenderColourChangeBallSprite(ball, m_trayCamera, g_TableLight.position, 0, s);
        s.m_valid = 1;
        const PlateSize p = Plate(i);
        // The 10 is the panel's left margin, so the icon begins in the same column as the centred
        // name.
        const std::int32_t x = 10 + kPlateSpacing * i + p.o;
        const std::int32_t y = p.h + 4;
        s.m_x = x;
        s.m_y = y;
        // The zone keeps the address of the picture, so the sprite array must stay where it is for
        // as long as the zones live.
        m_hotZones.push_back(
            std::make_unique<PoolHotScoreIcon>(x, y, x + kBallIconSize, y + kBallIconSize, &s, x, y));
        m_trackedZones.push_back(m_hotZones.back().get());
    }
}

void GameScreen::UpdateScoreIcons()
{
    for (std::size_t i = 0; i < m_hotZones.size(); ++i) {
        PoolHotScoreIcon& icon = *m_hotZones[i];
        // Zones were added in seat order, so a zone's index is its player's number.
        if (static_cast<std::int32_t>(i) == g_Match.m_currentPlayer) {
            // Latching only on a real change of factor keeps a standing icon from being drawn
            // again on each call.
            if (icon.drawFactor < 1.0f) {
                icon.drawFactor = 1.0f;
                icon.Latch();
            }
        } else if (icon.drawFactor != kOffTurnFactor) {
            icon.drawFactor = kOffTurnFactor;
            icon.Latch();
        }
    }
}

void GameScreen::DrawScoreIconZones()
{
    for (const std::unique_ptr<PoolHotScoreIcon>& zone : m_hotZones) {
        PoolHotScoreIcon& icon = *zone;
        if (!icon.dirty || !icon.icon)
            continue;
        icon.icon->Draw(icon.drawX, icon.drawY, icon.drawFactor, icon.frame, 0, 0);
        MarkSpriteFramePresent(icon.icon, icon.drawX, icon.drawY, icon.frame);
        if (icon.covered)
            MarkSpriteFrameDirty(icon.icon, 1, icon.drawX, icon.drawY, icon.frame);
        // The request is used up here, and the picture then stands until something sets dirty
        // again. The covered flag is left as it was.
        icon.dirty = 0;
        icon.latched = 1;
    }
}

// ---- games 7 and 15 ----

void GameScreen::LoadStandPatIcons()
{
    FreeScoreIcons();
    m_scoreIconCount = 2;
    m_scoreIconSprites = std::make_unique<Sprite[]>(2);
    m_scoreIconSprites[kStripSprite].Load("score_icons.kla");
    m_scoreIconSprites[kStandPatSprite].Load("standpaticon.kla");
    m_scoreIconStateCount = PlayerCount();
    m_scoreIconStates = std::make_unique<StandPatSlot[]>(static_cast<std::size_t>(m_scoreIconStateCount));
    for (std::int32_t i = 0; i < m_scoreIconStateCount; ++i) {
        const PlateSize p = Plate(i);
        const std::int32_t x = 34 + kPlateSpacing * i;
        // The width of 140 is five icons of 28. The left edge, 34 + 172 * i, ignores the plate's
        // centring and must match the positions used in DrawStandPatIcons and TrackStandPatIcons;
        // player 1's strip spans 206 to 346.
        m_scoreIconStates[i] = StandPatSlot{0, 1, 0, 0, {x, p.h + 4, x + 140, p.h + 34}};
    }
}

void GameScreen::DrawStandPatIcons()
{
    if (m_scoreIconCount != 2 || !m_scoreIconStates)
        return;
    Sprite& strip = m_scoreIconSprites[kStripSprite];
    Sprite& mark = m_scoreIconSprites[kStandPatSprite];
    for (std::int32_t i = 0; i < m_scoreIconStateCount; ++i) {
        StandPatSlot& slot = m_scoreIconStates[i];
        // A change of turn alters this factor but does not by itself get past the redraw test
        // below; TrackStandPatIcons flags the slots concerned.
        const float f = OnTurn(i) ? 1.0f : kOffTurnFactor;
        const std::int32_t y = Plate(i).h + 4;
        // The mark comes before the early skip, so it is drawn on each call while standing pat is
        // allowed, unlike the strip.
        if (Query(kQueryMayStandPat, i, -1) != 0) {
            g_SpriteTint = PaletteColour(kWhiteText);
            mark.Draw(kPlateSpacing * i + 6, y, f, 0, 0, 1);
        }
        // The value is never shown. It only tells whether the strip has changed, so new icons
        // under an equal value wait until needsDraw is set.
        const std::int32_t v = static_cast<std::int32_t>(Query(kQueryIconValue, i, 0));
        if (!slot.needsDraw && v == slot.lastValue)
            continue;
        slot.lastValue = v;
        // The icons the rules name are packed side by side.
        std::int32_t x = kPlateSpacing * i + 34;
        for (int k = 0; k < kStripIcons; ++k) {
            const std::int32_t c = static_cast<std::int32_t>(Query(kQueryIcon, i, k));
            if (c < 0)
                continue;
            strip.Draw(x, y, f, c, 0, 0);
            MarkSpriteFramePresent(&strip, x, y, c);
            if (slot.covered)
                MarkSpriteDirty(&strip, 1);
            // Only a drawn icon moves x on: for player 0, answers 7, -1, 9 put frame 7 at 34 and
            // frame 9 at 62.
            x += kStripStep;
        }
        slot.shown = 1;
        slot.needsDraw = 0;
    }
}

void GameScreen::TrackStandPatIcons()
{
    if (m_scoreIconCount != 2 || !m_scoreIconStates)
        return;
    // Everything gets redrawn, so no overlap needs testing. Returning here leaves g_LastTurnPlayer
    // alone, and a change of turn is still noticed by the next call that gets past this point.
    if (g_HudRedrawAll) {
        for (std::int32_t i = 0; i < m_scoreIconStateCount; ++i) {
            m_scoreIconStates[i].needsDraw = 1;
            m_scoreIconStates[i].covered = 1;
        }
        return;
    }
    Sprite* strip = &m_scoreIconSprites[kStripSprite];
    for (std::int32_t i = 0; i < m_scoreIconStateCount; ++i) {
        StandPatSlot& slot = m_scoreIconStates[i];
        // The rectangle is stored as left, top, right, bottom, but this call takes both x values
        // first and then both y values.
        if (SpanRowsOverlap(slot.rect[0], slot.rect[2], slot.rect[1], slot.rect[3], strip, nullptr)) {
            // The icons' places are marked only when cover begins; while it lasts, the slot is
            // just flagged for drawing on each call.
            if (!slot.covered) {
                // Where each icon may stand, packed or not: the restore
                // takes the strip's whole width with it.
                const std::int32_t y = Plate(i).h + 4;
                for (int k = 0; k < kStripIcons; ++k) {
                    const std::int32_t c = static_cast<std::int32_t>(Query(kQueryIcon, i, k));
                    if (c >= 0)
                        MarkSpriteFrameDirty(strip, 1, 34 + kPlateSpacing * i + kStripStep * k, y, c);
                }
            }
            slot.needsDraw = 1;
            slot.covered = 1;
        } else if (slot.covered) {
            // When the cover has gone, one more draw is asked for to leave the strip whole.
            slot.covered = 0;
            slot.needsDraw = 1;
        }
    }
    const std::int32_t current = g_Match.m_currentPlayer;
    if (current != g_LastTurnPlayer) {
        // Both strips change brightness, the new player's up and the former one's down. The range
        // test is needed because either number may lie outside the slots.
        for (std::int32_t i : {current, g_LastTurnPlayer}) {
            if (i >= 0 && i < m_scoreIconStateCount) {
                StandPatSlot& slot = m_scoreIconStates[i];
                slot.needsDraw = slot.shown = slot.covered = 1;
            }
        }
        g_LastTurnPlayer = current;
    }
}

void GameScreen::EraseStandPatIcons()
{
    if (!m_scoreIconStates)
        return;
    for (std::int32_t i = 0; i < m_scoreIconStateCount; ++i) {
        StandPatSlot& slot = m_scoreIconStates[i];
        if (!slot.shown)
            continue;
        bool any = false;
        for (int k = 0; k < kStripIcons; ++k)
            any = any || Query(kQueryIcon, i, k) >= 0;
        // Without a single icon there is nothing to wipe, but the flags below are set all the
        // same. Clearing shown makes a second call do nothing until the strip has been drawn
        // again.
        if (any)
            AddDirtySpan(1, slot.rect[0], slot.rect[1], slot.rect[2], slot.rect[3]);
        slot.covered = 1;
        slot.shown = 0;
        slot.needsDraw = 1;
    }
}

void GameScreen::UpdateStandPatButton()
{
    HudButton* button = m_standPatButton;
    if (!button)
        return;
    // On one machine the button serves whoever is on turn; in a network match it serves the local
    // player's own seat, whoever is on turn.
    std::int32_t seat = g_Match.m_currentPlayer;
    if (g_NetworkMode) {
        const NetPlayerSlot* local = FindNetPlayer(g_NetLocalPlayerId);
        // Not seated (yet): nothing to stand pat for.
        if (!local)
            return;
        seat = local->index;
    }
    const std::uint8_t allowed = Query(kQueryMayStandPat, seat, -1) != 0 ? 1 : 0;
    if (g_LocalPlayerIsBot) {
        if (allowed != button->toggled) {
            SendStandPat();
            button->toggled = allowed;
            button->dirty = button->covered = 1;
        }
        return;
    }
    if (IsComputerPlayer(seat))
        return;
    // toggled mirrors the rules' permission, so the button is redrawn only when that permission
    // changes.
    if (allowed != button->toggled) {
        button->toggled = allowed;
        button->dirty = button->covered = 1;
    }
    if (button->Update()) {
        // In a network match the message goes out first, and the local rules are then told through
        // the same query as in a local game.
        if (g_NetworkMode)
            SendStandPat();
        Query(kQueryStandPat, seat, -1);
    }
}
