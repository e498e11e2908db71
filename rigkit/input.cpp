#include "rigkit/input.h"

void RKInputFilter(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM)
{
}

void RKInput::Update()
{
}

int RKSetCursor(int, int)
{
    return 0;
}
