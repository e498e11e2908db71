#pragma once
// Small pieces the panels and the popup pages share: the colours they draw
// text in, the sprites they own, and the extent a picture is placed by.

#include "game/core/hostservices.h"
#include "game/view/blitters.h"
#include "game/view/sprite.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// The colours, by their entries of the shared colour table.
inline constexpr std::int32_t kColourYellow = 1;
inline constexpr std::int32_t kColourBlue = 2;
inline constexpr std::int32_t kColourNearBlack = 4;
inline constexpr std::int32_t kColourWhite = 5;

inline void SetTint(std::int32_t colour)
{
    g_SpriteTint = PaletteColour(colour);
}

// Frees and deletes a sprite the caller owns; null stays null.
inline void FreeSprite(Sprite*& sprite)
{
    if (!sprite)
        return;
    sprite->Free();
    delete sprite;
    sprite = nullptr;
}

// The extent a picture is placed by: over every run of both sections of
// the frame, greatest end less least start, without the +1; 0 for none.
struct RunExtent {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

inline RunExtent MeasureRuns(const std::uint8_t* frame)
{
    std::int32_t x0 = std::numeric_limits<std::int32_t>::max();
    std::int32_t y0 = x0;
    std::int32_t x1 = std::numeric_limits<std::int32_t>::min();
    std::int32_t y1 = x1;
    ForEachSpriteRun(frame, [&](const SpriteRun& run) {
        x0 = std::min<std::int32_t>(x0, run.x0);
        x1 = std::max<std::int32_t>(x1, run.x1);
        y0 = std::min<std::int32_t>(y0, run.row);
        y1 = std::max<std::int32_t>(y1, run.row);
    });
    return {x1 >= x0 ? x1 - x0 : 0, y1 >= y0 ? y1 - y0 : 0};
}
