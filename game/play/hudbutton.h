#pragma once
// The HUD's simple buttons (main menu, rankings, stand pat, chat): a
// picture at a position with a hit rectangle, a push or a toggle button,
// dimmed while the pointer is elsewhere and at full strength under it. Like
// the hot pool buttons it is drawn once and left standing in the back
// buffer, drawn again only when hovered, changed, covered by another
// picture or when the whole view was redrawn.

#include "game/view/sprite.h"

#include <cstdint>

inline constexpr std::uint8_t kHudPushButton = 0;
inline constexpr std::uint8_t kHudToggleButton = 1;

class HudButton {
public:
    // The picture loaded from file (not streamed); hidden until the owner
    // shows it.
    HudButton(std::int32_t x, std::int32_t y, const char* file);
    ~HudButton();
    HudButton(const HudButton&) = delete;
    HudButton& operator=(const HudButton&) = delete;

    void SetHitRect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t bottom);
    // Visible and the point within the hit rectangle, edges included.
    bool HitTest(float mouseX, float mouseY) const;
    // Once per frame: the mouse, the click and the drawing; true on a click.
    bool Update();
    // Once per frame after everything else was drawn: a forced redraw, or
    // the overlap test against other pictures' present spans.
    void Track(bool force);
    // Takes the dimmed picture off the screen; it is drawn again when next
    // updated.
    void Erase();

    std::uint8_t armed = 0;
    std::uint8_t pressed = 0;
    std::uint8_t shown = 0;
    std::uint8_t visible = 0;
    std::uint8_t dirty = 1;
    std::uint8_t covered = 0;
    std::uint8_t toggled = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t hitRect[4] = {0, 0, 0, 0}; // x0, y0, x1, y1, inclusive
    std::uint8_t kind = kHudPushButton;
    Sprite* sprite = nullptr;
    std::uint16_t frames[3] = {0, 1, 2}; // normal, hover, on or pressed

private:
    bool UpdateButton(bool toggle);
};
