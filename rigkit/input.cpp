#include "rigkit/input.h"

void RKInputFilter(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM)
{
}

void RKInput::Update()
{
}

void RKInput::ForgetBuffer(RKBuffer*)
{
}

int RKSetCursor(int, int)
{
    return 0;
}
