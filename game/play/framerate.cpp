/*
 * Measures how many frames are drawn per second and prints the figure with the logic clock's frame
 * count and the version. Each call counts one frame, and a new figure is taken once more than a
 * second has passed since the last, so the text holds steady in between. The counters and the text
 * colour persist in one global record.
 */
#include "game/play/framerate.h"

#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/prefs.h"
#include "game/core/util.h"
#include "game/play/gamescreen.h"
#include "game/view/blitters.h"
#include "game/view/fonts.h"
#include "platform/time.h"

#include <cmath>

FrameRateDisplay g_FrameRateDisplay;

namespace {

constexpr std::int32_t kFrameRatePeriodMs = 1000;
constexpr int kFrameRateFont = 1;
constexpr int kFrameRateBlend = 0;
constexpr int kFrameRateX = 710;
constexpr int kFrameRateY = 440;
// Out of the way of an open popup or panel page.
constexpr int kFrameRatePopupX = 5;
constexpr int kFrameRatePopupY = 0;

// The frame-rate colour mixes colours 4 (the shadow grey) and 5 (white) of
// the shared colour table.
constexpr std::int32_t kShadowColour = 4;
constexpr std::int32_t kWhiteColour = 5;

// Four parts shadow to six parts white, rounded: 100 and 255 give 40 + 153 = 193.
std::int32_t Mix(std::int32_t shadow, std::int32_t white)
{
    return static_cast<std::int32_t>(std::lround(0.4 * shadow + 0.6 * white));
}

RgbColour FrameRateColour()
{
    const RgbColour& a = PaletteColour(kShadowColour);
    const RgbColour& b = PaletteColour(kWhiteColour);
    return RgbColour{Mix(a.red, b.red), Mix(a.green, b.green), Mix(a.blue, b.blue)};
}

} // namespace

void DrawFrameRate()
{
    if (!g_Prefs.ShowFrameRate)
        return;
    FrameRateDisplay& d = g_FrameRateDisplay;
    d.m_frameCount++;
    const std::uint32_t now = plat::timeGetTime();
    const auto since = static_cast<std::int32_t>(now - d.m_lastTime);
    if (since > kFrameRatePeriodMs) {
        // Divides by the real time passed, not a nominal second, and drops the fraction: 61 frames
        // in 1017 ms give 61000 / 1017 = 59.
        d.m_fps = static_cast<std::int32_t>(
            (d.m_frameCount - d.m_lastCount) * 1000u / static_cast<std::uint32_t>(since));
        d.m_lastTime = now;
        d.m_lastCount = d.m_frameCount;
    }

    // Tested after the counting, so frames drawn while the screen is hidden still enter the next
    // figure.
    if (!g_GameScreen || g_GameScreen->IsHidden())
        return;

    // The palette is read once; later changes to it do not reach this text.
    if (!d.m_haveColour) {
        d.m_colour = FrameRateColour();
        d.m_haveColour = true;
    }
    g_SpriteTint = d.m_colour;
    const bool popupOpen = g_PopupOpen != 0 || g_PopupPage != 0;
    const int x = popupOpen ? kFrameRatePopupX : kFrameRateX;
    const int y = popupOpen ? kFrameRatePopupY : kFrameRateY;
    DrawTextAt(x, y, kFrameRateBlend, kFrameRateFont, "(fps %d:lf %d)\n%s", d.m_fps,
        static_cast<int>(g_LogicClock.m_framesShown), GetVersionString());
}
