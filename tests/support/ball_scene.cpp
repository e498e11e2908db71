/*
 * Prepares the global state the ball pass reads, so balls can be drawn without running a match.
 * DressEightBallRack fills the shader tables and gives g_Balls their kinds, colours and textures,
 * while ShowPreset sets the view and draws its background. ShowPreset leaves g_Camera pointing at
 * the caller's camera, which must outlive any drawing through it.
 */
#include "tests/support/ball_scene.h"

#include "game/core/balls.h"
#include "game/core/geometry.h"
#include "game/core/prefs.h"
#include "game/core/vecmath.h"
#include "game/view/camera.h"
#include "game/view/present.h"
#include "game/view/shaders.h"
#include "game/view/spans.h"
#include "game/view/textures.h"

#include <algorithm>
#include <cstdio>

namespace testsupport {

void DressEightBallRack()
{
    InitVecMathTables();
    InitShadowDirections();
    ClearTextureCache();
    char name[16];
    for (int i = 1; i < kBallCount; ++i) {
        std::snprintf(name, sizeof name, "%d.bmp", i);
        AddTexture(name);
    }
    for (int i = 0; i < kBallCount; ++i) {
        BallState& ball = g_Balls[i];
        ball.m_kind = i == 0 ? kBallKindCue : i < 9 ? kBallKindSolid : kBallKindStriped;
        ball.m_colour = i == 0 ? kBallWhite : g_BallColours[i];
        ball.m_whiteColour = kBallWhite;
        // The loop above adds 1.bmp first, so ball 1 takes index 0 and ball 15 takes 14; the cue
        // ball gets -1.
        ball.m_texture = i - 1;
    }
}

void ShowPreset(Camera& camera, std::uint32_t preset)
{
    g_Camera = &camera;
    // The count is capped for the copy loop only; preset indexes the table's list directly and
    // must be below its m_count.
    camera.m_presetCount = std::min(g_TableViewPresets.m_count, kMaxCameraPresets);
    for (std::uint32_t i = 0; i < camera.m_presetCount; ++i) {
        camera.m_presetEye[i] = g_TableViewPresets.m_presets[i].m_eye;
        camera.m_presetTarget[i] = g_TableViewPresets.m_presets[i].m_target;
    }
    camera.m_currentPreset = preset;
    camera.m_eye = g_TableViewPresets.m_presets[preset].m_eye;
    camera.LookAt(g_TableViewPresets.m_presets[preset].m_target);
    g_Prefs.UseQuillsCode = 1;
    DrawBackground();
    CopyTableBufferToBackBuffer();
}

} // namespace testsupport
