#pragma once
// Helpers shared by the window and dialog tests: which messages are mouse
// messages, and dialog templates built in memory.

#include "platform/dialog.h"
#include "platform/types.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace wintest {

inline bool IsMouse(plat::UINT m)
{
    return (m >= plat::WM_MOUSEMOVE && m <= plat::WM_MBUTTONDBLCLK)
        || (m >= plat::WM_NCMOUSEMOVE && m <= plat::WM_NCMBUTTONDBLCLK);
}

inline void PutU16(std::vector<unsigned char>& out, unsigned v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

struct Template {
    std::uint32_t style = plat::WS_POPUP | plat::WS_CAPTION | plat::DS_ABSALIGN;
    int x = 10;
    int y = 20;
    int cx = 100;
    int cy = 50;
    std::u16string title = u"Caf\u00e9!";
};

// Header, then an empty menu and class and the title, all little-endian.
inline std::vector<unsigned char> Build(const Template& t)
{
    std::vector<unsigned char> out;
    PutU16(out, t.style & 0xFFFF);
    PutU16(out, t.style >> 16);
    PutU16(out, 0); // extended style
    PutU16(out, 0);
    PutU16(out, 0); // no controls
    for (int v : {t.x, t.y, t.cx, t.cy})
        PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    PutU16(out, 0); // menu
    PutU16(out, 0); // class
    for (char16_t c : t.title)
        PutU16(out, c);
    PutU16(out, 0);
    return out;
}

} // namespace wintest
