#pragma once
// The edit-field button's hook into its parent window's messages. Stand-in
// until edit buttons land: no edit field exists, so nothing is handled.

#include "platform/types.h"

class RKIEditButton {
public:
    // WM_COMMAND and WM_CTLCOLOREDIT of the window that holds edit fields;
    // 0 when no edit field took the message.
    static plat::LRESULT HandleParentMessage(
        plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
};
