#include "game/view/tablerenderer.h"

void DrawTableAndFloor()
{
}
