#include "game/view/camera.h"

#include "game/core/startup.h"

Camera* g_Camera = nullptr;

void FreeCamera()
{
    TraceStartup("FreeCamera");
    delete g_Camera;
    g_Camera = nullptr;
}
