#include "game/view/camera.h"

#include "game/core/startup.h"

Camera* g_Camera = nullptr;
std::uint8_t g_AutoView = 1;

void Camera::SelectViewForCueBall(std::uint32_t command)
{
    if (m_presetCount == 0)
        return;
    std::uint32_t i = command % m_presetCount;
    if (command == kViewLastPreset)
        i = m_presetCount - 1;
    else if (command == kViewFallback)
        i = 2 % m_presetCount;
    m_currentPreset = i;
    g_AutoView = 1;
    m_eye = m_presetEye[i];
    LookAt(m_presetTarget[i]);
}

void Camera::LookAt(Vec3 target)
{
    m_target = target;
}

void Camera::PrerenderViews()
{
    for (std::uint32_t i = 0; i < m_presetCount; ++i) {
        m_eye = m_presetEye[i];
        LookAt(m_presetTarget[i]);
    }
}

void FreeCamera()
{
    TraceStartup("FreeCamera");
    delete g_Camera;
    g_Camera = nullptr;
}
