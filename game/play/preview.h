#pragma once
// The game screen's two hover aids: a large picture of the object ball under
// the pointer, with a colour-cycling halo behind it, in the top-left corner;
// and a line of help about the control the pointer rests on, shown after
// 2.5 s of rest centred near the bottom. Also the ball pictures the tray and
// the score icons draw.

#include "game/core/balls.h"

#include <cstdint>

class Camera;
class Sprite;

// The ball the preview shows and its texture index when it was rendered;
// -1 before any.
extern std::int32_t g_PreviewBall;
extern std::int32_t g_PreviewTexture;
// Where the pointer rested at the last move, and the game time of it.
extern Vec2 g_TooltipMouse;
extern std::uint32_t g_TooltipSince;

// The tooltip texts' table: one text a control of the hover word.
inline constexpr std::uint32_t kTooltipTextBase = 5000;

// Screen radius of the preview's ball picture.
inline constexpr float kPreviewRadius = 18.0f;

// A copy of the ball standing in front of the screen's private camera, so a
// picture of it shows its number face on: centred on (320, 400) with screen
// radius `radius`. With upFirst the number axis is the camera's up axis
// instead of its forward axis.
BallState BallPictureRecord(const BallState& ball, float radius, const Camera& camera, bool upFirst);

// The halo's colour of this moment: one step of the guide's ramp every
// 128 ms, round in 3456 ms.
RgbColour HaloColourNow();

// Once per screen: renders the preview's halo into halo at (8, 32) and
// forgets the last match's preview.
void SetUpBallPreview(Sprite& halo);

// The tooltip text's offset from the table's first id for a hover word:
// the lowest control bit from 0x8 up, or the first of a group's buttons
// under it; 0 with none.
std::uint32_t TooltipTextOffset(std::uint32_t hover);
