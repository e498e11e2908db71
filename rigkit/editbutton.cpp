#include "rigkit/editbutton.h"

plat::LRESULT RKIEditButton::HandleParentMessage(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM)
{
    return 0;
}
