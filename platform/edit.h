#pragma once
// The system's "Edit" window class: one line of text with a caret, a
// selection, the clipboard, a text limit and a read-only mode, drawn into
// the window's own surface in the GDI text of platform/gdi. It tells its
// parent through WM_COMMAND (EN_SETFOCUS, EN_KILLFOCUS, EN_CHANGE; the
// control id in the low word, the window as lParam) and asks it for its
// colours with WM_CTLCOLOREDIT before painting.

#include "platform/types.h"

namespace plat {

// Registers the class; CreateWindow does it on the first "Edit" asked for.
void RegisterEditClass();
// The edit window's own procedure (what a subclass calls on with).
LRESULT EditWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// After a key message is dispatched to a one-line edit window, Enter and
// Escape go on to its parent as the commands IDOK and IDCANCEL, as the old
// dialog manager passed them, even when a subclass swallowed the key.
void EditAfterKey(const Msg& msg);

} // namespace plat
