#pragma once
// Modal dialogs from a classic in-memory template (a dialog without
// controls), and their modal loop.

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

namespace plat {

inline constexpr std::uint32_t DS_ABSALIGN = 0x01;

// Dialog base units: the average character of the dialog font, 8 x 16.
inline constexpr int kDialogBaseUnitX = 8;
inline constexpr int kDialogBaseUnitY = 16;
// Base units packed as the old call answered them: x low, y high word.
std::int32_t GetDialogBaseUnits();

// Runs a modal dialog: the owner is disabled while it runs; when the queue
// is empty the owner gets WM_ENTERIDLE (MSGF_DIALOGBOX, dialog). Answers the
// value given to EndDialog, or -1 when the template cannot be used. A quit
// message ends the dialog too and is posted again for the caller's loop.
std::intptr_t DialogBoxIndirect(const void* tmpl, std::size_t size, HWND owner, DLGPROC proc, LPARAM param);
bool EndDialog(HWND dialog, std::intptr_t result);
// The dialog's procedure sees the message first; whether it was the
// dialog's own (and is handled) is answered.
bool IsDialogMessage(HWND dialog, Msg* msg);
bool IsDialog(HWND hwnd);
// Whether the window is a dialog whose modal loop runs now.
bool IsDialogRunning(HWND dialog);

} // namespace plat
