#pragma once
// The message lines of the game screen: one line of text at a time at the
// bottom left, picked from three lists (0 most urgent) by newest first.
// A line is drawn once and left standing; it is drawn again only when
// another picture was presented over it.

#include <cstdint>

class Sprite;

// Where every line stands.
inline constexpr std::int32_t kMessageLineX = 110;
inline constexpr std::int32_t kMessageLineY = 565;
// A line that expires goes this long after it was made.
inline constexpr std::uint32_t kMessageLineLifeMs = 5000;
// The one kind that also ends as soon as a shot gets under way.
inline constexpr std::uint32_t kMessageEndsWithShot = 34;

struct MessageLine {
    std::uint32_t expires = 0; // game time; 0 never
    std::uint32_t created = 0;
    std::uint32_t flags = 0;
    std::int32_t colour[3] = {0, 0, 0};
    std::uint8_t shown = 0; // stands on the screen from an earlier draw
    std::uint8_t needsDraw = 0;
    std::uint8_t covered = 0; // another picture was presented over it
    std::int32_t rect[4] = {0, 0, 0, 0}; // x0, y0, x1, y1 (x1, y1 one past)
    Sprite* text = nullptr; // owned; null when the text could not be made
    MessageLine* next = nullptr; // the next older line of its list
};

inline constexpr int kMessageListCount = 3;
