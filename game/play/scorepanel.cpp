// The score panel and the ball tray of the game screen.
#include "game/play/scorepanel.h"

#include "game/core/catalogue.h"
#include "game/core/hostservices.h"
#include "game/core/inputstate.h"
#include "game/core/logicclock.h"
#include "game/core/match.h"
#include "game/core/netstate.h"
#include "game/core/poolmatch.h"
#include "game/core/prefs.h"
#include "game/core/soundmgr.h"
#include "game/core/vecmath.h"
#include "game/play/effects.h"
#include "game/play/gamescreen.h"
#include "game/play/hotsprite.h"
#include "game/play/preview.h"
#include "game/view/ballpass.h"
#include "game/view/blitters.h"
#include "game/view/camera.h"
#include "game/view/shaders.h"
#include "game/view/sprite.h"

#include <algorithm>
#include <cstring>

// Draws the name plates with their scores and keeps the tray of pictures of balls that left the
// table. DrawScorePanel measures each plate, centres or clips it, strikes it through for a player
// who is out, and places the score by the plate's size. The shown score lags behind the real one
// and moves at most one step a call, paced by game time, so these arrays must last between frames.
// UpdateBallTray turns balls flagged as dropped into pictures once and then only draws them.
// g_SpriteTint is shared by the drawing code and has to be set before each change of colour.
std::int32_t g_ShownScore[4] = {0, 0, 0, 0};
std::uint32_t g_ScoreStepTime[4] = {0, 0, 0, 0};
std::uint8_t g_ScoreDigits[4][3] = {};

namespace {

constexpr std::int32_t kWhite = 5;
constexpr std::int32_t kPlateSpacing = 172;
constexpr std::int32_t kPlateWidth = 157;
constexpr std::int32_t kPlateLeft = 10;
constexpr std::int32_t kPlateTop = -3;
constexpr std::int32_t kDashWidth = 20;
constexpr std::int32_t kDashY = 12;
// Eight dashes of 20 make 160, just enough to cross the 157 pixels of a clipped plate; the clip
// cuts off the rest.
constexpr std::int32_t kWidePlateDashes = 8;
constexpr RgbColour kStrikeColour{250, 25, 25};
constexpr std::uint32_t kFastStepMs = 20;
constexpr std::uint32_t kSlowStepMs = 80;
constexpr float kTrayRadius = 13.0f;

struct FrameSize {
    std::int32_t w = 0;
    std::int32_t h = 0;
};

// A missing sprite or frame counts as 0 by 0, so callers need no test of their own.
FrameSize SizeOf(Sprite* sprite)
{
    const std::uint8_t* frame = sprite ? sprite->GetFrame(0) : nullptr;
    if (!frame)
        return {};
    const SpriteFrameHeader h = ReadSpriteFrameHeader(frame);
    return {static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height)};
}

// Network players who left keep their seat, struck through. An empty slot
// (seat 0 by default) never stands for a seat.
bool PlayerGone(std::int32_t i)
{
    if (!g_NetworkMode)
        return false;
    for (const NetPlayerSlot& slot : g_NetPlayerSlots)
        if (slot.index == i && slot.playerId != 0)
            return false;
    return true;
}

bool PlayerOut(std::int32_t i)
{
    return g_Match.m_countersA[i] != 0 || g_Match.m_countersB[i] >= 3 || PlayerGone(i);
}

// One step of player i's shown score toward score s.
void StepCountingScore(std::int32_t i, std::int32_t s)
{
    std::int32_t& d = g_ShownScore[i];
    if (d == s)
        return;
    // Taken in 64 bits, because the difference of two distant 32-bit scores could overflow.
    const std::int64_t gap = static_cast<std::int64_t>(d) - s;
    const bool near = (gap < 0 ? -gap : gap) <= 10;
    const std::uint32_t step = near ? kSlowStepMs : kFastStepMs;
    const std::uint32_t now = g_LogicClock.m_gameTime;
    // More than the step time must have passed: after a step at 1000 the next comes at 1021 or
    // later while far off, and at 1081 or later within 10. A long pause still yields one step, not
    // several.
    if (now <= g_ScoreStepTime[i] + step)
        return;
    d += d < s ? 1 : -1;
    if (g_SoundManager)
        g_SoundManager->Play(
            d == s ? kSoundScoreReached : (near ? kSoundScoreStepSlow : kSoundScoreStepFast), -1);
    g_ScoreStepTime[i] = now;
}

} // namespace

Sprite* NamePlate(std::int32_t i)
{
    if (!g_NamePlates[i]) {
        // One byte longer than the stored name and zeroed, so a name that fills all its bytes
        // still ends in a null.
        char name[kPlayerNameSize + 1] = {};
        std::memcpy(name, g_PlayerNames[i], kPlayerNameSize);
        // Passed as an argument to "%s", so a percent sign in a name is not read as a format.
        g_NamePlates[i] = MakeTextSprite(1, "%s", name);
    }
    return g_NamePlates[i];
}

void ResetCountingScores()
{
    std::fill(std::begin(g_ShownScore), std::end(g_ShownScore), 0);
    std::fill(std::begin(g_ScoreStepTime), std::end(g_ScoreStepTime), 0u);
    for (std::uint8_t(&digits)[3] : g_ScoreDigits)
        std::fill(std::begin(digits), std::end(digits), std::uint8_t{0});
}

void GameScreen::DrawScorePanel()
{
    // The tint keeps whatever the last draw set, so it is put back to white before the effects are
    // drawn.
    g_SpriteTint = PaletteColour(kWhite);
    DrawEffects();

    const std::int32_t players = std::clamp(g_Match.m_playerCount, 0, 4);
    for (std::int32_t i = 0; i < players; ++i) {
        const std::int32_t x = kPlateSpacing * i;
        Sprite* plate = NamePlate(i);
        const FrameSize size = SizeOf(plate);
        const std::int32_t w = size.w;
        const std::int32_t h = size.h;

        // The factor serves the name and the score alike, so both brighten together for the player
        // on turn.
        float f = 0.35f;
        if (i == g_Match.m_currentPlayer && g_Match.m_rackOver == 0) {
            g_SpriteTint = HaloColourNow();
            f = 0.7f;
        } else {
            g_SpriteTint = PaletteColour(kWhite);
        }
        const bool out = PlayerOut(i);

        std::int32_t o = 0;
        if (plate && w <= kPlateWidth) {
            o = (kPlateWidth - w) / 2;
            plate->Draw(x + kPlateLeft + o, kPlateTop, f, 0, kBlendAdditive, 1);
            if (out) {
                g_SpriteTint = kStrikeColour;
                // Enough dashes to reach past the name on both sides: a name 100 wide gets 6, or
                // 120 pixels. For player 0 they run from 28 to 148 around a name standing from 38
                // to 138.
                const std::int32_t m = w / kDashWidth + 1;
                const std::int32_t first = x + kPlateLeft + (kPlateWidth - kDashWidth * m) / 2;
                for (std::int32_t j = 0; j < m; ++j)
                    m_turnBarSprite.Draw(first + kDashWidth * j, kDashY, 0.8f, 0, kBlendAdditive, 1);
            }
        } else if (plate) {
            const std::int32_t left = x + kPlateLeft;
            const std::int32_t right = left + kPlateWidth;
            // A name too wide to centre starts at the left edge and is cut at the plate's width; o
            // stays 0 for the score below.
            plate->DrawClipped(left, kPlateTop, left, 5, right, 85, f, 0, kBlendAdditive, 1);
            if (out) {
                g_SpriteTint = kStrikeColour;
                for (std::int32_t j = 0; j < kWidePlateDashes; ++j)
                    m_turnBarSprite.DrawClipped(
                        left + kDashWidth * j, kDashY, left, 5, right, 85, 0.8f, 0, kBlendAdditive, 1);
            }
        }

        // Bit 1 switches the score on at all; bit 2 chooses a picture instead of counting digits.
        if (!(g_Match.m_scoreDisplay & 1))
            continue;
        g_SpriteTint = PaletteColour(kWhite);
        // Adding 0 is how the present score is read.
        const std::int32_t s = AddPlayerScore(i, 0);
        if (!(g_Match.m_scoreDisplay & 2)) {
            StepCountingScore(i, s);
            const std::int32_t d = g_ShownScore[i];
            std::uint8_t(&digits)[3] = g_ScoreDigits[i];
            // A score below zero shows its digits' size.
            const std::int32_t magnitude = d < 0 ? -d : d;
            digits[0] = static_cast<std::uint8_t>(magnitude / 100 % 10);
            digits[1] = static_cast<std::uint8_t>(magnitude / 10 % 10);
            digits[2] = static_cast<std::uint8_t>(magnitude % 10);
            // Places the digits near the name's right end, 12 pixels apart. A name 100 wide gives
            // 76 + 28 = 104, so the hundreds, tens and units stand at x + 78, x + 90 and x + 102.
            // The clamp holds the offset within the plate for very short or wide names.
            const std::int32_t a = std::clamp(w - 24, 24, 133) + o;
            if (d > 99)
                m_scoreSprite.Draw(x + a - 26, h - 11, f, digits[0], kBlendAdditive, 1);
            // Tests the number and not the digit, so the 0 in 207 is drawn.
            if (d > 9)
                m_scoreSprite.Draw(x + a - 14, h - 11, f, digits[1], kBlendAdditive, 1);
            m_scoreSprite.Draw(x + a - 2, h - 11, f, digits[2], kBlendAdditive, 1);
        } else if (s > 0) {
            // Frames count from 0, so a score of 1 shows frame 0; at 0 or below nothing is drawn.
            m_panelSprite.Draw(x + 60, h - 27, f, s - 1, kBlendAdditive, 1);
        }
    }

    PlaySignature();
    DrawScoreIcons();
}

void GameScreen::UpdateBallTray()
{
    if (m_trayChanged) {
        const bool upFirst = g_CurrentGame && g_CurrentGame->GameID == 4 && g_Prefs.CustomBalls != 0;
        for (BallState& ball : g_Balls) {
            if (!ball.m_droppedOut)
                continue;
            // Cleared before the test for room, so a ball that finds the tray full is passed over
            // for good and does not turn up after the tray is emptied.
            ball.m_droppedOut = 0;
            // A full tray takes no more pictures until it is emptied.
            const int n = m_trayCount;
            if (n >= kTrayPictures)
                continue;
            BallState record = BallPictureRecord(ball, kTrayRadius, m_trayCamera, upFirst);
            Sprite& picture = m_traySprites[n];
            picture.m_valid = 0;
            picture.Free();
            RenderBallPicture(record, picture);
            // Places fill down the first column, then the second: picture 9 goes to (40, 113).
            picture.m_x = TrayX(n);
            picture.m_y = TrayY(n);
            m_trayCount = static_cast<std::uint16_t>(n + 1);
        }
        m_trayChanged = 0;
    }
    // An open help panel hides the pictures only; dropped balls are still collected above.
    if (m_trayCount > 0 && (!m_helpControl || !m_helpControl->open))
        for (Sprite& picture : m_traySprites)
            if (picture.m_valid)
                picture.Draw(picture.m_x, picture.m_y, 1.0f, 0, kBlendNormal, 1);
}

void GameScreen::ClearBallTray()
{
    // Leaves m_trayChanged and the balls' flags alone, so a drop not yet pictured takes the first
    // place at the next update.
    for (Sprite& picture : m_traySprites) {
        picture.m_valid = 0;
        picture.Free();
    }
    m_trayCount = 0;
}

bool TextFitsWidth(const char* text, std::int32_t width)
{
    if (!text)
        return false;
    if (text[0] == '\'' && (text[1] == ']' || text[1] == 'c' || text[1] == 'e'))
        return false;
    // The ".00" stands for the room a score needs beside the name.
    Sprite* sprite = MakeTextSprite(1, "%s.00", text);
    const std::int32_t w = SizeOf(sprite).w;
    if (sprite) {
        // Unlike the plates NamePlate keeps, this sprite serves only for measuring and is
        // destroyed here, after its width has been read. If none was made, the width counts as 0.
        sprite->Free();
        delete sprite;
    }
    return w <= width;
}
