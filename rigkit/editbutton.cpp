#include "rigkit/editbutton.h"
#include "rigkit/interface.h"
#include "rigkit/record.h"

namespace {

constexpr std::uint32_t kOldClassDataSize = 18;

} // namespace

RKIEditButton::RKIEditButton(RKInterface* iface, std::uint32_t type, RKFile* file)
    : RKIButton(iface, type, file)
{
    if (!file)
        return;
    RKRecordReader in(file);
    if (g_RKInterfaceVersion < 2000) {
        in.Skip(kOldClassDataSize);
        return;
    }
    if (g_RKInterfaceVersion < 2003)
        m_style = static_cast<std::uint32_t>(static_cast<std::int32_t>(in.I16()));
    else
        m_style = in.U32();
    m_textColour = in.U32();
    m_backColour = in.U32();
}

plat::LRESULT RKIEditButton::HandleParentMessage(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM)
{
    return 0;
}
