#pragma once
// One loaded interface file (.rki): its buttons stand on the hotspot list
// under a group id of their own, drawn from one animation.

#include "rigkit/hotspot.h"

#include <cstdint>

class RKAnim;
class RKBuffer;
class RKFile;
class RKIButton;

// The version of the interface file being read, for the button constructors.
extern std::uint32_t g_RKInterfaceVersion;
inline constexpr std::uint32_t kRKInterfaceVersionMax = 2003;

// Load flags: move the buttons so that their bounding box starts at (0, 0).
inline constexpr std::uint32_t RKIF_TO_ORIGIN = 0x1 | 0x2;

class RKInterface {
public:
    RKInterface() = default;
    virtual ~RKInterface();
    RKInterface(const RKInterface&) = delete;
    RKInterface& operator=(const RKInterface&) = delete;

    // The new group id, or 0 on failure (g_RKLastError says why).
    std::uint32_t Load(const char* fileName, std::uint32_t flags);
    void Unload();
    void SetBuffer(RKBuffer* buffer);
    // Moves the buttons to another group; answers the previous one.
    std::uint32_t SetGroup(std::uint32_t group);

    // Makes the button of a type; the file stands after the type.
    virtual RKIButton* CreateButton(std::uint32_t type, RKFile* file);
    virtual const char* TypeName(std::uint32_t type);
    virtual const char* TypeHelp(std::uint32_t type);

    std::uint32_t m_groupId = 0; // 0 when nothing is loaded
    RKBuffer* m_buffer = nullptr;
    RKAnim* m_anim = nullptr;
    RKRect m_box; // the buttons' bounding box

private:
    // Gives the group's ids back when it is the one handed out last.
    void ReturnGroupIds(std::uint32_t group);
};
