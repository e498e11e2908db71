#include "game/view/tableobjects.h"

#include "game/view/cursor.h"
#include "game/view/edgetable.h"
#include "game/view/litrenderer.h"
#include "game/view/present.h"
#include "game/view/rails.h"
#include "game/view/spans.h"
#include "game/view/tablerenderer.h"
#include "game/view/textures.h"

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

namespace {

void ClearSprite(Sprite& sprite)
{
    sprite.Free();
    sprite.Init();
}

} // namespace

void UnbindSurfaceViews()
{
    for (SurfaceView* view : {&g_PrimaryView, &g_RenderTarget, &g_TableBuffer})
        *view = SurfaceView{};
}

void ResetTableView()
{
    ClearTextureCache();
    FreeCursorSprite();
    FreeDirtySpans();
    FreePresentSpans();
    g_SpanCollector.FreeSprite();
    for (int i = 0; i < kBallCount; ++i) {
        ClearSprite(g_BallSprites[i]);
        ClearSprite(g_ShadowSprites[i]);
    }
    ClearSprite(g_CueSprite);
    ClearRailGeometry();
    ResetTableRenderer();
    ClearPocketMouthClip();
    g_EdgeTable.Clear();
    g_LitCellTable.Clear();
    UnbindSurfaceViews();
}
