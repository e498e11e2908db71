#include "game/view/tableobjects.h"

// In this order: they are made before the program starts and let go in the
// reverse one at its end (the table surface first, the sprites last).
Sprite g_BallSprites[kBallCount];
Sprite g_ShadowSprites[kBallCount];
Sprite g_CueSprite;
SpanCollector g_SpanCollector;
DDSurface g_TableSurface;
SurfaceView g_PrimaryView;
SurfaceView g_RenderTarget;
SurfaceView g_TableBuffer;
