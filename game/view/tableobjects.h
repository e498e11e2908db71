#pragma once
// Objects of the table view that live for the whole run, made before the
// program starts in this order and let go in the reverse one: the cached
// pictures of resting balls and their shadows, of the cue, the span
// collector, the surface behind the table buffer and the three views.

#include "game/core/balls.h"
#include "game/view/spancollector.h"
#include "game/view/sprite.h"
#include "game/view/surface.h"

extern Sprite g_BallSprites[kBallCount];
extern Sprite g_ShadowSprites[kBallCount];
extern Sprite g_CueSprite;
extern SpanCollector g_SpanCollector;
extern DDSurface g_TableSurface;
extern SurfaceView g_PrimaryView;
extern SurfaceView g_RenderTarget;
extern SurfaceView g_TableBuffer;
