/*
 * Keeps one list of names and ids per type code, in static state shared by the methods here. An
 * array of slots maps a type to a linked list sorted by id, whose records come from two free
 * lists, or from an allocation of their own when the pools can't serve. Add finds or claims a
 * slot, takes a record and links it in; Remove and Clear unlink records and hand them back. Pool
 * memory returns to the heap only in Shutdown, which finds each allocation by a flag on its first
 * record.
 */
#include "rigkit/names.h"

#include "rigkit/bfile.h"
#include "rigkit/dirlist.h"
#include "rigkit/lasterror.h"
#include "rigkit/memory.h"
#include "rigkit/rkstring.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t RoundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

// With 8-byte pointers the entry takes 16 bytes, so 16 + 12 + 1 = 29 rounds up to 32 here, and 16
// + 20 + 1 = 37 to 40 below. The rounding keeps packed records aligned.
constexpr std::size_t kShortRecordSize
    = RoundUp(sizeof(RKNameEntry) + kRKShortNameMax + 1, alignof(RKNameEntry));
constexpr std::size_t kMediumRecordSize
    = RoundUp(sizeof(RKNameEntry) + kRKMediumNameMax + 1, alignof(RKNameEntry));
// Init places records straight after the slot array, so the array's size must keep them aligned
// for any slot count.
static_assert(sizeof(RKNameTypeSlot) % alignof(RKNameEntry) == 0);

// Pools grow by this many records when their free list runs dry.
constexpr std::uint32_t kPoolGrowth = 64;
// Slots and short records made by the first Add when nobody called Init.
constexpr std::uint32_t kDefaultTypes = 16;
constexpr std::uint32_t kDefaultShortRecords = 256;

// The largest name Load accepts, its zero included.
constexpr std::uint32_t kLoadNameMax = 512;

RKNameTypeSlot* s_slots = nullptr;
std::uint32_t s_slotCount = 0;
RKNameEntry* s_freeShort = nullptr;
std::uint32_t s_shortTotal = 0;
RKNameEntry* s_freeMedium = nullptr;
std::uint32_t s_mediumTotal = 0;

RKNameEntry* RecordAt(unsigned char* block, std::size_t offset)
{
    return reinterpret_cast<RKNameEntry*>(block + offset);
}

// Lays count records of size bytes out from block and pushes them on list.
void PushRecords(unsigned char* block, std::uint32_t count, std::size_t size, std::uint8_t flags,
    RKNameEntry*& list, std::uint32_t& total)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        RKNameEntry* record = RecordAt(block, i * size);
        // Or-ed in, because the block's first record may already carry kRKNameFirstOfBlock, which
        // Shutdown needs to free the block.
        record->m_flags = static_cast<std::uint8_t>(record->m_flags | flags);
        record->m_next = list;
        list = record;
    }
    total += count;
}

bool GrowPool(
    std::uint32_t count, std::size_t size, std::uint8_t flags, RKNameEntry*& list, std::uint32_t& total)
{
    auto* block
        = static_cast<unsigned char*>(RKAlloc(static_cast<std::uint32_t>(count * size), kRKAllocZeroFill));
    if (block == nullptr)
        return false;
    // Set before PushRecords adds the kind flag; assigning afterwards would wipe that flag, and
    // ReleaseRecord would then file a short record among the medium ones.
    RecordAt(block, 0)->m_flags = kRKNameFirstOfBlock;
    PushRecords(block, count, size, flags, list, total);
    return true;
}

RKNameEntry* Pop(RKNameEntry*& list)
{
    RKNameEntry* record = list;
    if (record != nullptr) {
        list = record->m_next;
        record->m_next = nullptr;
    }
    return record;
}

// A record with room for a name of length characters: a pool record while
// the pools can give one, else one allocated alone.
RKNameEntry* TakeRecord(std::uint32_t length)
{
    // If the short pool is empty and can't grow, Pop answers null and a short name moves on to a
    // medium record, then to one of its own.
    if (length <= kRKShortNameMax) {
        if (s_freeShort == nullptr)
            GrowPool(kPoolGrowth, kShortRecordSize, kRKNameShortRecord, s_freeShort, s_shortTotal);
        if (RKNameEntry* record = Pop(s_freeShort))
            return record;
    }
    if (length <= kRKMediumNameMax) {
        if (s_freeMedium == nullptr)
            GrowPool(kPoolGrowth, kMediumRecordSize, kRKNameMediumRecord, s_freeMedium, s_mediumTotal);
        if (RKNameEntry* record = Pop(s_freeMedium))
            return record;
    }
    auto* record = static_cast<RKNameEntry*>(
        RKAlloc(static_cast<std::uint32_t>(sizeof(RKNameEntry) + length + 1), kRKAllocZeroFill));
    // The record is a whole allocation: ReleaseRecord frees it at once on removal, Shutdown if it
    // is still listed then.
    if (record != nullptr)
        record->m_flags = kRKNameFirstOfBlock | kRKNameAlone;
    return record;
}

// The caller must have unlinked record, since its m_next is reused or its memory freed. The flags
// decide where it goes, not the name's length, so a short name kept in a medium record returns to
// the medium pool.
void ReleaseRecord(RKNameEntry* record)
{
    if ((record->m_flags & kRKNameAlone) != 0) {
        RKFree(record);
    } else if ((record->m_flags & kRKNameShortRecord) != 0) {
        record->m_next = s_freeShort;
        s_freeShort = record;
    } else {
        record->m_next = s_freeMedium;
        s_freeMedium = record;
    }
}

// Type 0 finds the first free slot, which is how Add claims one.
RKNameTypeSlot* FindSlot(std::uint32_t type)
{
    for (std::uint32_t i = 0; i < s_slotCount; ++i) {
        if (s_slots[i].m_type == type)
            return &s_slots[i];
    }
    return nullptr;
}

// id alone, name alone (id 0) or both must agree.
bool Matches(const RKNameEntry* entry, std::uint32_t id, const char* name)
{
    if (name == nullptr)
        return id != 0 && entry->m_id == id;
    if (id != 0 && entry->m_id != id)
        return false;
    return RKStrICmp(entry->Name(), name) == 0;
}

// The slot in use for type; type 0 marks free slots and has none.
RKNameTypeSlot* UsedSlot(std::uint32_t type)
{
    return type == 0 ? nullptr : FindSlot(type);
}

RKNameEntry* FindEntry(std::uint32_t type, std::uint32_t id, const char* name)
{
    RKNameTypeSlot* slot = UsedSlot(type);
    if (slot == nullptr)
        return nullptr;
    for (RKNameEntry* entry = slot->m_first; entry != nullptr; entry = entry->m_next) {
        if (Matches(entry, id, name))
            return entry;
    }
    return nullptr;
}

bool ReadU16(RKBFile* file, std::uint16_t& value)
{
    unsigned char bytes[2];
    if (file->Read(bytes, 2) != 2)
        return false;
    // Low byte first whatever the host's order: bytes 0x34, 0x12 give 0x1234.
    value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

} // namespace

bool RKNameTable::Init(std::uint32_t types, std::uint32_t shortRecords, std::uint32_t mediumRecords)
{
    const std::uint32_t newSlots = s_slots != nullptr ? 0 : (types == 0 ? 1 : types);
    const std::size_t slotBytes = static_cast<std::size_t>(newSlots) * sizeof(RKNameTypeSlot);
    const std::size_t shortBytes = static_cast<std::size_t>(shortRecords) * kShortRecordSize;
    const std::size_t mediumBytes = static_cast<std::size_t>(mediumRecords) * kMediumRecordSize;
    const std::size_t total = slotBytes + shortBytes + mediumBytes;
    if (total == 0)
        return true;
    // RKAlloc takes a 32-bit size; a larger total would be cut down to a block too small for what
    // is laid out in it.
    if (total > 0xFFFFFFFFu)
        return false;
    auto* block = static_cast<unsigned char*>(RKAlloc(static_cast<std::uint32_t>(total), kRKAllocZeroFill));
    if (block == nullptr)
        return false;

    // The block's first record, whatever its kind, is what Shutdown frees.
    if (newSlots != 0) {
        s_slots = reinterpret_cast<RKNameTypeSlot*>(block);
        s_slotCount = newSlots;
        for (std::uint32_t i = 0; i < newSlots; ++i)
            s_slots[i].m_flags = kRKNameTypeSlot;
        s_slots[0].m_flags |= kRKNameFirstOfBlock;
    } else {
        // total is not 0, so a record does start here: a short one, or a medium one when
        // shortRecords is 0.
        RecordAt(block, 0)->m_flags = kRKNameFirstOfBlock;
    }
    // The layout is slots, short records, medium records. Add's default call, 16 slots and 256
    // short records, takes 256 + 8192 bytes when pointers have 8 bytes.
    PushRecords(
        block + slotBytes, shortRecords, kShortRecordSize, kRKNameShortRecord, s_freeShort, s_shortTotal);
    PushRecords(block + slotBytes + shortBytes, mediumRecords, kMediumRecordSize, kRKNameMediumRecord,
        s_freeMedium, s_mediumTotal);
    return true;
}

void RKNameTable::Shutdown()
{
    RKFree(g_RKDirectoryNames);
    g_RKDirectoryNames = nullptr;

    // Collect first: a block's first record may sit before records of the
    // same block that are still to be walked.
    std::vector<void*> blocks;
    // A record sits either on a free list or in one slot's list, so walking them all meets the
    // first record of each block exactly once.
    auto collect = [&blocks](RKNameEntry* list) {
        for (RKNameEntry* record = list; record != nullptr; record = record->m_next) {
            if ((record->m_flags & kRKNameFirstOfBlock) != 0)
                blocks.push_back(record);
        }
    };
    collect(s_freeShort);
    collect(s_freeMedium);
    for (std::uint32_t i = 0; i < s_slotCount; ++i)
        collect(s_slots[i].m_first);
    if (s_slots != nullptr && (s_slots[0].m_flags & kRKNameFirstOfBlock) != 0)
        blocks.push_back(s_slots);
    for (void* block : blocks)
        RKFree(block);

    s_slots = nullptr;
    s_slotCount = 0;
    s_freeShort = nullptr;
    s_shortTotal = 0;
    s_freeMedium = nullptr;
    s_mediumTotal = 0;
}

std::uint32_t RKNameTable::Add(std::uint32_t type, std::uint32_t id, const char* name)
{
    if (type == 0 || name == nullptr)
        return 0;
    if (s_slots == nullptr && !Init(kDefaultTypes, kDefaultShortRecords, 0))
        return 0;
    // A non-zero id must agree together with the name, so the same name can be entered under a
    // second id; GetId then answers the lower one.
    if (const RKNameEntry* existing = FindEntry(type, id, name))
        return existing->m_id;

    RKNameTypeSlot* slot = FindSlot(type);
    if (slot == nullptr) {
        slot = FindSlot(0);
        if (slot == nullptr) {
            g_RKLastError = RKERR_NO_TYPE_SLOT;
            return 0;
        }
        slot->m_type = type;
        slot->m_first = nullptr;
    }
    if (id != 0) {
        for (const RKNameEntry* entry = slot->m_first; entry != nullptr; entry = entry->m_next) {
            if (entry->m_id == id) {
                g_RKLastError = RKERR_NAME_ID_IN_USE;
                return 0;
            }
        }
    }

    const std::uint32_t length = RKStrLen(name);
    RKNameEntry* record = TakeRecord(length);
    if (record == nullptr)
        return 0;
    std::memcpy(record->Name(), name, length + 1);

    if (id == 0) {
        id = 1;
        // Ids ascend without repeats, so the first gap ends the walk: with 1, 2 and 4 in the list,
        // id climbs to 3 and stops at 4.
        for (const RKNameEntry* entry = slot->m_first; entry != nullptr && entry->m_id <= id;
             entry = entry->m_next) {
            if (entry->m_id == id)
                ++id;
        }
    }
    record->m_id = id;

    // link is the address of the pointer to change, so an empty list and the head need no special
    // case. Stopping at the first id not below the new one keeps the order the search above relies
    // on.
    RKNameEntry** link = &slot->m_first;
    while (*link != nullptr && (*link)->m_id < id)
        link = &(*link)->m_next;
    record->m_next = *link;
    *link = record;
    return id;
}

bool RKNameTable::Remove(std::uint32_t type, std::uint32_t id, const char* name)
{
    RKNameTypeSlot* slot = UsedSlot(type);
    if (slot == nullptr)
        return false;
    for (RKNameEntry** link = &slot->m_first; *link != nullptr; link = &(*link)->m_next) {
        RKNameEntry* entry = *link;
        if (Matches(entry, id, name)) {
            *link = entry->m_next;
            // Only after unlinking, as this overwrites m_next or frees the record. The slot stays
            // taken even if its list is now empty; Clear is what gives it up.
            ReleaseRecord(entry);
            return true;
        }
    }
    return false;
}

// The text lies inside the record, so the pointer holds only until the entry is removed or the
// registry shut down.
const char* RKNameTable::GetName(std::uint32_t type, std::uint32_t id)
{
    const RKNameEntry* entry = FindEntry(type, id, nullptr);
    return entry != nullptr ? entry->Name() : nullptr;
}

std::uint32_t RKNameTable::GetId(std::uint32_t type, const char* name)
{
    if (name == nullptr)
        return 0;
    const RKNameEntry* entry = FindEntry(type, 0, name);
    return entry != nullptr ? entry->m_id : 0;
}

std::uint32_t RKNameTable::Clear(std::uint32_t type)
{
    RKNameTypeSlot* slot = UsedSlot(type);
    if (slot == nullptr)
        return 0;
    std::uint32_t count = 0;
    while (RKNameEntry* entry = slot->m_first) {
        // The head moves on before the release, which destroys the entry's link.
        slot->m_first = entry->m_next;
        ReleaseRecord(entry);
        ++count;
    }
    slot->m_type = 0;
    return count;
}

std::uint32_t RKNameTable::Load(std::uint32_t type, RKBFile* file, const char* tagPath)
{
    if (file == nullptr || type == 0)
        return 0;
    if (tagPath != nullptr && !file->FindBlock(tagPath, 0))
        return 0;
    std::uint16_t count = 0;
    if (!ReadU16(file, count))
        return 0;
    std::uint32_t added = 0;
    char name[kLoadNameMax];
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t id = 0;
        if (!ReadU16(file, id))
            break;
        const std::uint32_t read = file->ReadString(name, kLoadNameMax);
        // A name without its zero (too long, or cut off by the end) ends the load.
        if (read == 0 || name[read - 1] != '\0')
            break;
        // Add fails for lack of memory without setting an error, so an old RKERR_NAME_ID_IN_USE
        // left standing would pass for a new one.
        g_RKLastError = RKERR_NONE;
        // A name already present counts too, since Add answers its id. A taken id only skips that
        // name; any other failure ends the load.
        if (Add(type, id, name) != 0)
            ++added;
        else if (g_RKLastError != RKERR_NAME_ID_IN_USE)
            break;
    }
    return added;
}

const char** RKNameTable::ListNames(std::uint32_t type)
{
    RKNameTypeSlot* slot = UsedSlot(type);
    if (slot == nullptr || slot->m_first == nullptr)
        return nullptr;
    std::uint32_t count = 0;
    for (const RKNameEntry* entry = slot->m_first; entry != nullptr; entry = entry->m_next)
        ++count;
    // One pointer more than there are names, for the closing null. Only the array belongs to the
    // caller; the texts stay in the records and go with them.
    auto* names = static_cast<const char**>(
        RKAlloc(static_cast<std::uint32_t>((static_cast<std::size_t>(count) + 1) * sizeof(char*)), 0));
    if (names == nullptr)
        return nullptr;
    std::uint32_t i = 0;
    for (const RKNameEntry* entry = slot->m_first; entry != nullptr; entry = entry->m_next)
        names[i++] = entry->Name();
    names[count] = nullptr;
    return names;
}
