#pragma once
// The lit table renderer. Stand-in until it lands: nothing is drawn, so the
// background keeps the black the background pass cleared it to.

#include <cstdint>

// One tile (columns x0..x1 - 1, rows y0..y1 - 1) of the bed and floor.
void DrawLitTile(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
// The walls of the table, over bed and floor.
void DrawLitWalls();
