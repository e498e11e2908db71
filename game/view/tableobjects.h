#pragma once
// Objects of the table view that live for the whole run, made before the
// program starts in this order and let go in the reverse one: the cached
// pictures of resting balls and their shadows, of the cue, the span
// collector, the surface behind the table buffer and the three views. And
// the one reset of what the view builds from a table and a match.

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

// The three views unbound: a view must not outlive what backs it.
void UnbindSurfaceViews();

// Everything the table view built from a table or a match, back to how the
// program starts it: the texture cache, the cursor's picture, the dirty and
// present span lists, the span collector's last sprite, the cached ball,
// shadow and cue pictures, the bed pieces, rails and pocket masks, the row
// spans and floor light, the pocket-mouth clip, the edge tables, and the
// views unbound. At the end of a match, after the display is shut down; the
// next match builds it all again.
void ResetTableView();
