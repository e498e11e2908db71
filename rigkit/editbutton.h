#pragma once
// The edit-field button (interface button type 4): a system "Edit" child
// window over the button, so the system does text entry, caret and
// selection while the button takes part in the tracker, the interface's
// drawing and the input filter. The window is made on the first draw, step
// or enable, subclassed so keys still reach RKInputFilter, and coloured
// through the parent's colour message. Ending the edit (Enter, Escape, a
// click elsewhere, loss of focus) tells the application through notify.

#include "platform/types.h"
#include "rigkit/button.h"

#include <cstdint>

// The notify flag that makes every change of the text heard.
inline constexpr std::uint32_t RKEF_NOTIFY_CHANGES = 0x80000000;

class RKIEditButton : public RKIButton {
public:
    // The base record, then the class data by interface version.
    RKIEditButton(RKInterface* iface, std::uint32_t type, RKFile* file);
    ~RKIEditButton() override;

    void Draw() override;
    std::uint32_t Step(std::uint32_t state) override;
    void Delete(std::uint32_t flags) override;
    void Move(std::int32_t dx, std::int32_t dy, bool movePicture) override;
    void Resize(std::int32_t dw, std::int32_t dh, std::uint32_t reserved) override;
    void Enable(bool enable) override;
    bool GetClassInfo(RKIButtonPage* page) override;
    // The version-2003 record without its type.
    bool Save(RKFile* file) override;

    void CreateEditWindow();

    // WM_COMMAND and WM_CTLCOLOREDIT of the window that holds edit fields;
    // 0 when no edit field took the message.
    static plat::LRESULT HandleParentMessage(
        plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
    // The subclass procedure of the edit windows.
    static plat::LRESULT EditProc(
        plat::HWND hwnd, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
    static plat::LRESULT PropertyProc(
        plat::HWND page, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);

    plat::HWND m_window = nullptr;
    char* m_text = nullptr; // set by the application; null: the window keeps the text
    std::uint32_t m_style = 0;
    std::uint32_t m_limit = 0; // characters of m_text, its zero included
    std::uint32_t m_textColour = 0;
    std::uint32_t m_backColour = 0; // both colours 0: the system's
};

// Both colours of the edit button with that id; it redraws.
void RKSetEditColours(std::uint32_t id, std::uint32_t textColour, std::uint32_t backColour);
// "0x" or "0X" and hexadecimal digits (up to the first other character),
// else decimal; 0 for null.
int RKParseNumber(const char* text);
