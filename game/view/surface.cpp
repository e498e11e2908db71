#include "game/view/surface.h"

void DDSurface::Release()
{
    m_created = false;
}
