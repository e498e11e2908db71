#pragma once
// The camera of the table view: the one perspective view of the table, the
// screen projection both ways, and the table's view presets.

#include "game/core/frontend.h"
#include "game/core/vecmath.h"

#include <cstdint>

struct BallState;

inline constexpr std::uint32_t kMaxCameraPresets = 16;

// A preset's background is read from its view image (rendered when the
// image cannot be read); a free view's background is rendered.
class Camera {
public:
    // The start-up view: from (1, 0, 140), one unit off the vertical, at
    // the origin.
    Camera();

    // Turns the view toward target from the eye where it stands.
    void LookAt(Vec3 target);
    // Screen position (pixels) of a world point; callers test the depth of
    // points that may lie behind the eye.
    Vec2 Project(Vec3 p) const;
    // The point of the plane z = 1 seen at screen position (x, y); false
    // when the ray through it does not come down to that plane.
    bool Unproject(float x, float y, Vec3* out) const;
    // 69 the last preset, 70 the third, 71 the free view behind the cue
    // ball toward the aim, any other the preset of that number modulo the
    // count.
    void SelectViewForCueBall(std::uint32_t command);
    // The preset looking most nearly the way the camera looks now.
    void ReturnToNearestView();
    // Whether the play screen's camera button id is lit.
    bool IsViewButtonActive(std::uint32_t id) const;
    // Renders and keeps the background of every preset that has no view
    // image yet, and leaves the camera on the last one rendered.
    void PrerenderViews();

    Vec3 m_eye{1.0f, 0.0f, 140.0f};
    Vec3 m_forward{};
    Vec3 m_up{};
    Vec3 m_right{};
    Vec3 m_leftRay{}; // through screen column 0 on row 300, not of unit length
    float m_nearDistance = 4.0f;
    float m_pixelStep = 0.0f;
    float m_screenScale = 223.72f;
    Vec3 m_presetEye[kMaxCameraPresets] = {};
    Vec3 m_presetTarget[kMaxCameraPresets] = {};
    std::uint32_t m_presetCount = 0;
    std::uint32_t m_presetCount2 = 0; // kept for the table data, not used by the view
    std::uint32_t m_currentPreset = 0;

private:
    void ChoosePreset(std::uint32_t i);
};

// The camera of the table view; null until created, so every user tests it.
extern Camera* g_Camera;

// The play screen's side of the view: what it does when the view changes
// (works out its aim again and redraws its controls) and the point it aims
// at, which the view behind the cue ball looks along. The play screen
// installs them; until then a view change tells nobody.
struct CameraPlayScreen {
    void (*viewChanged)() = [] {};
    Vec3 (*aimTarget)() = [] { return Vec3{0.0f, 0.0f, 1.0f}; };
};
void SetCameraPlayScreen(const CameraPlayScreen& playScreen);
// 1 while the table view shows a preset, 0 while the camera is free.
extern std::uint8_t g_AutoView;
// When a pause that the game time must leave out began (ms), 0 when none;
// the cue stroke measures with it too.
extern std::uint32_t g_PauseStart;

// Fills the ball's view matrix (view to ball) for the ball shaders.
void BallViewMatrix(const Camera& camera, BallState& ball);

// Frees the table view's camera (nothing when none), clears g_Camera and puts
// g_AutoView back as the program starts.
void FreeCamera();
