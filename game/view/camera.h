#pragma once
// The camera of the table view: the one perspective view of the table and
// its view presets.

#include "game/core/vecmath.h"

#include <cstdint>

inline constexpr std::uint32_t kMaxCameraPresets = 16;

// Commands of SelectViewForCueBall besides a preset's index.
inline constexpr std::uint32_t kViewLastPreset = 69;
inline constexpr std::uint32_t kViewFallback = 70;

// Stand-in until the camera lands: it keeps the table's presets and which
// one is chosen, but has no view basis and shows nothing.
class Camera {
public:
    // Chooses a preset by command: 69 the last, 70 the third, any other the
    // command modulo the preset count; the view is not shown yet.
    void SelectViewForCueBall(std::uint32_t command);
    // Turns the view toward target from the eye where it stands.
    void LookAt(Vec3 target);
    // Renders and keeps the background of every preset that has none yet,
    // and leaves the camera on the last one. Nothing is rendered yet.
    void PrerenderViews();

    Vec3 m_eye{1.0f, 0.0f, 140.0f};
    Vec3 m_target{0.0f, 0.0f, 0.0f};
    Vec3 m_presetEye[kMaxCameraPresets] = {};
    Vec3 m_presetTarget[kMaxCameraPresets] = {};
    std::uint32_t m_presetCount = 0;
    std::uint32_t m_presetCount2 = 0; // kept for the table data, not used by the view
    std::uint32_t m_currentPreset = 0;
};

// The camera of the table view; null until created, so every user tests it.
extern Camera* g_Camera;
// 1 while the table view shows a preset, 0 while the camera is free.
extern std::uint8_t g_AutoView;

// Frees the table view's camera and clears g_Camera; nothing when none.
void FreeCamera();
