#pragma once
// The edit-field button (interface button type 4). Stand-in until edit
// fields land: it reads its record and class data, so interface files that
// hold one load whole, and behaves as a plain button meanwhile; no edit
// window exists, so the parent-window hook handles nothing.

#include "platform/types.h"
#include "rigkit/button.h"

#include <cstdint>

class RKIEditButton : public RKIButton {
public:
    // The base record, then the class data by interface version.
    RKIEditButton(RKInterface* iface, std::uint32_t type, RKFile* file);

    // WM_COMMAND and WM_CTLCOLOREDIT of the window that holds edit fields;
    // 0 when no edit field took the message.
    static plat::LRESULT HandleParentMessage(
        plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);

    plat::HWND m_window = nullptr;
    char* m_text = nullptr; // set by the application; null: the window keeps the text
    std::uint32_t m_style = 0;
    std::uint32_t m_limit = 0; // characters of m_text, its zero included
    std::uint32_t m_textColour = 0;
    std::uint32_t m_backColour = 0; // both colours 0: the system's
};
