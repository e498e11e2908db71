#include "game/view/litrenderer.h"

void DrawLitTile(std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
}

void DrawLitWalls()
{
}
