#pragma once
// Mouse and keyboard latching for the menu screens. Stand-in until the input
// module lands: messages are accepted and dropped, nothing is latched, and
// cursor requests change nothing.

#include "platform/types.h"

void RKInputFilter(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);

class RKBuffer;

class RKInput {
public:
    static void Update();
    // Drops what the input module keeps of a buffer being deleted.
    static void ForgetBuffer(RKBuffer* buffer);
};

// Priority -1 applies now; answers the cursor id shown before (0: none known).
int RKSetCursor(int id, int priority);
