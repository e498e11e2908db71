#pragma once
// The HUD's buttons (main menu, chat, rankings, stand pat). Stand-in until
// the HUD buttons land: a picture (0 normal, 1 under the mouse, 2 pressed)
// at a position with a hit rectangle, drawn when asked, and a click taken
// as a press and release over it.

#include "game/view/sprite.h"

#include <cstdint>

class HudButton {
public:
    HudButton(const char* fileName, bool streamed, std::int32_t x, std::int32_t y, std::int32_t left,
        std::int32_t top, std::int32_t right, std::int32_t bottom);

    // Whether the mouse (rounded) lies in the hit rectangle, edges included.
    bool Contains(float mouseX, float mouseY) const;
    // Per frame with whether the mouse is over it: a press and release
    // over it is a click.
    void Track(bool over);
    // The click since the last call, taken.
    bool TakeClick();
    // Draws the button when visible and dirty (or forced).
    void Draw(bool force);
    // Erases its picture and asks for a redraw.
    void Erase();
    // Shown or hidden from the next draw: hidden, it is erased; shown
    // again, drawn.
    void SetVisible(bool show);

    Sprite picture;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t rect[4] = {0, 0, 0, 0};
    std::uint8_t visible = 1;
    std::uint8_t shown = 0;
    std::uint8_t dirty = 1;
    std::uint8_t toggle = 0; // a toggle button keeps its pressed state
    std::uint8_t pressed = 0;

private:
    std::uint8_t m_over = 0;
    std::uint8_t m_down = 0;
    std::uint8_t m_clicked = 0;
    std::uint8_t m_overlapped = 0;
};
