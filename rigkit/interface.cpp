/*
 * Builds the buttons of an interface file, puts them on the shared hotspot list under one group
 * id, and takes them down again. Load checks the header and version first, and only then takes an
 * animation and a group id; after that it creates and registers the buttons one by one and
 * measures their bounding box. The version goes into a global, because the button constructors
 * read their own data from the same file. The interface keeps no list of its buttons: Load,
 * SetBuffer and Unload find them through the group id, so m_groupId must match the group the
 * hotspots carry.
 */
#include "rigkit/interface.h"
#include "rigkit/anim.h"
#include "rigkit/bfile.h"
#include "rigkit/button.h"
#include "rigkit/editbutton.h"
#include "rigkit/lasterror.h"
#include "rigkit/record.h"
#include "rigkit/report.h"

#include <algorithm>
#include <cstring>

std::uint32_t g_RKInterfaceVersion = 0;

namespace {

// The distance between the group ids of successive loads: with the counter at 100, the next
// interface gets 200.
constexpr std::uint32_t kGroupStep = 100;
constexpr std::uint32_t kAnimNameMax = 300;
// The starting minimum for left and top; a hotspot has to lie below it to pull the box in.
constexpr std::int32_t kBoxStart = 7777;

struct TypeText {
    const char* name;
    const char* help;
};

// The help texts begin with the name and a line break.
#define RK_USER_NAME "Rigkit: User button"
#define RK_PUSH_NAME "Rigkit: Default push button"
#define RK_ANIMATING_NAME "Rigkit: Animating push button"
#define RK_TOGGLE_NAME "Rigkit: Toggle button"
#define RK_EDIT_NAME "Rigkit: Edit button"
#define RK_REPEAT_NAME "Rigkit: AutoRepeat push button"
#define RK_ROLLOVER_NAME "Rigkit: Rollover push button"

// Indexed by button type in TypeName and TypeHelp, so the order of the entries is the numbering of
// the types. The names are macros because the help texts join them as adjacent string literals.
const TypeText kTypes[] = {
    {RK_USER_NAME,
        RK_USER_NAME "\r\nThis button is simply the default interface button.\r\nIf the process flag is set, "
                     "this button can be used to show an ambient animation on the interface.\r\nEach time "
                     "the mouse button is clicked on a user button, the logic function is called."},
    {RK_PUSH_NAME,
        RK_PUSH_NAME "\r\nThe first frame of animation for the button is drawn until mouse button 1 is "
                     "pressed.  The animation for the button is played till the end of the animation is "
                     "reached.  As long as the mouse button is down and over the button, this last frame "
                     "is held.  Once the button is released, or the mouse is moved off the button, the "
                     "animation returns to its first frame.  If the mouse is still over the button when "
                     "the mouse button is released, the logic function is called."},
    {RK_ANIMATING_NAME,
        RK_ANIMATING_NAME "\r\nThe first frame of animation for the button is drawn until the mouse "
                          "cursor moves over the button.  As long as the mouse is over the button, the "
                          "animation for the button is played, looping back to the second frame of the "
                          "animation.  If mouse button 1 is pressed while the mouse is over the button, "
                          "the logic function is called. "},
    {RK_TOGGLE_NAME,
        RK_TOGGLE_NAME "\r\nA toggle button is one that changes states (on/off) each time it is "
                       "pressed.  If the toggle switch is on, the animation plays forwards till the end "
                       "of the sequence is reached and then holds this frame.  If the toggle switch is "
                       "off, the animation playes backwards till the beginning of the sequence is "
                       "reached and then hold this frame.\r\n\r\nEach time the animation reaches either "
                       "the beginning or ending frames, the logic function is called."},
    {RK_EDIT_NAME,
        RK_EDIT_NAME "\r\nThe edit button create a edit window and allows the system do handle most of "
                     "the processing.  However, the edit button does allow a animation to be attached "
                     "and control over the color of the edit window."},
    {RK_REPEAT_NAME,
        RK_REPEAT_NAME "\r\nThe first frame of animation for the button is drawn until mouse button 1 "
                       "is pressed over the button.  The animation for the button will play until the "
                       "end of the animation is reached.  If the mouse button is still down and over "
                       "the button, the logic function will be called and the animation will start "
                       "over at the second frame of animation for the button."},
    {RK_ROLLOVER_NAME,
        RK_ROLLOVER_NAME "\r\nThe first frame of the animation for the button is drawn until the mouse "
                         "moves over the button.  When the mouse is over the button,  the second frame "
                         "of the animation is drawn.  If mouse button is pressed while the mouse is "
                         "over the button, the rest of the animation is played until the end if "
                         "reached.  When the end of the animation is reached the logic function is "
                         "called."},
};
constexpr std::uint32_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// Finds the header: "RK" straight inside "ITF:", or the block "ITF:INF:".
bool FindHeader(RKBFile& file)
{
    if (!file.FindBlock("ITF:", 1))
        return false;
    // A short read counts as no match and falls through to the block form. In both forms the
    // version comes next in the file.
    char magic[2] = {};
    if (file.Read(magic, sizeof magic) == sizeof magic && magic[0] == 'R' && magic[1] == 'K')
        return true;
    return file.FindBlock("ITF:INF:", 1);
}

void DeleteChain(RKHotspot* h)
{
    while (h) {
        // Read before the deletion, after which the hotspot may be gone. Hotspots without
        // RKHF_BUTTON are only unlinked, not deleted.
        RKHotspot* next = h->m_next;
        h->m_next = h->m_prev = nullptr;
        if (h->m_flags & RKHF_BUTTON)
            static_cast<RKIButton*>(h)->Delete(1);
        h = next;
    }
}

} // namespace

RKInterface::~RKInterface()
{
    Unload();
}

std::uint32_t RKInterface::Load(const char* fileName, std::uint32_t flags)
{
    // Loading over a loaded interface would leave its buttons listed with
    // no owner.
    if (m_groupId)
        Unload();
    RKBFile file;
    if (!file.Open(fileName, "rb") || !FindHeader(file)) {
        g_RKLastError = RKERR_FILE;
        return 0;
    }
    RKRecordReader in(&file);
    const std::uint32_t version = in.U16();
    if (!in.Ok()) {
        g_RKLastError = RKERR_FILE;
        return 0;
    }
    // Set before the first button is created, because the constructors depend on it.
    g_RKInterfaceVersion = version;
    if (version > kRKInterfaceVersionMax) {
        g_RKLastError = RKERR_INTERFACE_VERSION;
        return 0;
    }
    // One byte longer than the longest name and zeroed, which leaves room for the terminator. An
    // empty name means an interface without an animation.
    char animName[kAnimNameMax + 1] = {};
    file.ReadString(animName, kAnimNameMax);
    const std::uint32_t count = in.U16();

    m_anim = animName[0] ? RKAnim::Load(animName) : nullptr;
    g_RKNextGroupId += kGroupStep;
    m_groupId = g_RKNextGroupId;

    // Older files have a table of two-byte entries, one per button, ahead of the button data: 5
    // buttons skip 10 bytes. From version 2000 on, each button has its own block instead.
    if (version < 2000)
        in.Skip(count * 2);
    bool ok = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Running out of blocks ends the loop without an error: the buttons made so far stay, and
        // Load can still answer the group id.
        if (version >= 2000 && !file.FindBlock("ITF:BTN:", 0))
            break;
        RKRecordReader typeIn(&file);
        const std::uint32_t type = typeIn.U16();
        if (!typeIn.Ok())
            break;
        RKIButton* button = CreateButton(type, &file);
        // The group id and the buttons already registered stay in place; the next Unload, Load or
        // the destructor removes them.
        if (!button)
            return 0;
        button->m_group = m_groupId;
        button->m_interface = this;
        button->m_flags |= RKHF_BUTTON;
        // A button that already has a successor is not registered again. If registering fails, the
        // button is dropped and the loop goes on, but Load answers 0 in the end.
        if (!button->m_next && RKRegisterHotspot(button) == 0) {
            // Nothing else would ever delete it.
            button->Delete(1);
            ok = false;
        }
    }

    std::int32_t left = kBoxStart;
    std::int32_t top = kBoxStart;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    // The walk ends at the first hotspot of another group, so it counts on a group standing
    // together on the list. Hotspots at x 10 with width 20 and x 50 with width 30 give left 10 and
    // right 80.
    for (RKHotspot* h = RKFindHotspot(0, m_groupId); h && h->m_group == m_groupId; h = h->m_next) {
        left = std::min(left, h->m_x);
        top = std::min(top, h->m_y);
        right = std::max(right, h->m_x + h->m_width);
        bottom = std::max(bottom, h->m_y + h->m_height);
    }
    // Either of the two bits is enough.
    if (flags & RKIF_TO_ORIGIN) {
        for (RKHotspot* h = RKFindHotspot(0, m_groupId); h && h->m_group == m_groupId; h = h->m_next) {
            // Buttons are shifted through their own Move; for a plain hotspot, changing its
            // position is enough.
            if (h->m_flags & RKHF_BUTTON)
                static_cast<RKIButton*>(h)->Move(-left, -top, true);
            else {
                h->m_x -= left;
                h->m_y -= top;
            }
        }
        // The far edges need the old left and top, so those are zeroed last: 10 to 80 becomes 0 to
        // 70.
        right -= left;
        bottom -= top;
        left = 0;
        top = 0;
    }
    m_box = RKRect{left, top, right - left, bottom - top};
    return ok ? m_groupId : 0;
}

// The buttons go before the animation they are drawn from. With everything reset afterwards, a
// second call finds nothing to do.
void RKInterface::Unload()
{
    if (m_groupId) {
        DeleteChain(RKUnregisterHotspots(0, m_groupId));
        ReturnGroupIds(m_groupId);
    }
    if (m_anim)
        m_anim->Delete();
    m_groupId = 0;
    m_buffer = nullptr;
    m_anim = nullptr;
    m_box = RKRect{};
}

void RKInterface::ReturnGroupIds(std::uint32_t group)
{
    // The counter works like a stack. At 300, giving back 300 lowers it to 200, but giving back
    // 200 changes nothing, since 300 would then be handed out twice. The second test keeps the
    // counter from wrapping below zero.
    if (group == g_RKNextGroupId && g_RKNextGroupId >= kGroupStep)
        g_RKNextGroupId -= kGroupStep;
}

void RKInterface::SetBuffer(RKBuffer* buffer)
{
    if (m_groupId) {
        for (RKHotspot* h = RKFindHotspot(0, m_groupId); h && h->m_group == m_groupId; h = h->m_next)
            h->m_buffer = buffer;
    }
    // Remembered even when nothing is loaded; Unload clears it.
    m_buffer = buffer;
}

std::uint32_t RKInterface::SetGroup(std::uint32_t group)
{
    const std::uint32_t previous = m_groupId;
    // Group 0 changes nothing, so SetGroup(0) just asks for the current group.
    if (!group)
        return previous;
    if (previous)
        RKMoveHotspots(0, previous, group);
    // By now the hotspots have left the old group, so its id can be handed out again if it was the
    // last one.
    ReturnGroupIds(previous);
    m_groupId = group;
    return previous;
}

// Virtual, so a derived class can supply buttons of its own; a null answer makes Load give up. The
// four push-like types share one class and are told apart by the type passed on.
RKIButton* RKInterface::CreateButton(std::uint32_t type, RKFile* file)
{
    switch (type) {
    case RKBT_USER:
        return new RKIUserButton(this, type, file);
    case RKBT_PUSH:
    case RKBT_ANIMATING:
    case RKBT_AUTO_REPEAT:
    case RKBT_ROLLOVER:
        return new RKIPushButton(this, type, file);
    case RKBT_TOGGLE:
        return new RKIToggleButton(this, type, file);
    case RKBT_EDIT:
        return new RKIEditButton(this, type, file);
    default:
        RKReportError("RKInterface::CreateButton()\nButton type %d is unsupported.", static_cast<int>(type));
        g_RKLastError = RKERR_BUTTON_TYPE;
        return nullptr;
    }
}

const char* RKInterface::TypeName(std::uint32_t type)
{
    // The type is unsigned, so this one test covers every number outside the table.
    return type < kTypeCount ? kTypes[type].name : nullptr;
}

const char* RKInterface::TypeHelp(std::uint32_t type)
{
    return type < kTypeCount ? kTypes[type].help : nullptr;
}
