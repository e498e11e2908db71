#pragma once
// The name registry: under a 32-bit type code each name has a small id and
// each id a name, names compared without regard to case. Objects keep ids
// instead of text (resource paths, animation tags, directory listings).
// Records come from pools of fixed-size records, so names up to 20
// characters never cost an allocation of their own.

#include <cstdint>

class RKBFile;

// Name types in use.
inline constexpr std::uint32_t kRKNamesAnimTags = 0x5FC1;
inline constexpr std::uint32_t kRKNamesDirectory = 0x5FC2;
inline constexpr std::uint32_t kRKNamesResourceFolders = 0x5FC3;
inline constexpr std::uint32_t kRKNamesResourceFiles = 0x5FC4;

// Record flags.
inline constexpr std::uint8_t kRKNameFirstOfBlock = 1; // start of an allocation (freed at shutdown)
inline constexpr std::uint8_t kRKNameShortRecord = 2;
inline constexpr std::uint8_t kRKNameMediumRecord = 4;
inline constexpr std::uint8_t kRKNameAlone = 8; // allocated alone (freed when removed)
inline constexpr std::uint8_t kRKNameTypeSlot = 16;

// Longest names the pool records hold.
inline constexpr std::uint32_t kRKShortNameMax = 12;
inline constexpr std::uint32_t kRKMediumNameMax = 20;

// One name of a type. The zero-terminated name follows the record in memory.
struct RKNameEntry {
    RKNameEntry* m_next;
    std::uint32_t m_id;
    std::uint8_t m_flags;

    char* Name() { return reinterpret_cast<char*>(this) + sizeof(RKNameEntry); }
    const char* Name() const { return reinterpret_cast<const char*>(this) + sizeof(RKNameEntry); }
};

struct RKNameTypeSlot {
    RKNameEntry* m_first; // ascending ids
    std::uint32_t m_type; // 0 = free slot
    std::uint8_t m_flags;
};

class RKNameTable {
public:
    // Sets up the type slots (the first call only; at least one) and adds
    // short and medium pool records. False when the allocation fails.
    static bool Init(std::uint32_t types, std::uint32_t shortRecords, std::uint32_t mediumRecords);
    // Frees every record and clears the registry (a standing directory
    // listing included).
    static void Shutdown();

    // Enters name under type with id (0 = the smallest free id) and answers
    // its id; a name entered again answers its existing id. 0 on failure with
    // g_RKLastError: 5 no free type slot, 6 id in use under another name.
    static std::uint32_t Add(std::uint32_t type, std::uint32_t id, const char* name);
    // Removes the entry matching (id, name): id alone, name alone (id 0) or
    // both. False when none matches.
    static bool Remove(std::uint32_t type, std::uint32_t id, const char* name);
    static const char* GetName(std::uint32_t type, std::uint32_t id);
    static std::uint32_t GetId(std::uint32_t type, const char* name);
    // Removes every entry of type and frees its slot; answers the count.
    static std::uint32_t Clear(std::uint32_t type);
    // Reads u16 count, then count times u16 id and a zero-terminated name,
    // from the block tagPath (when given) or the file's position. Answers the
    // number of names added.
    static std::uint32_t Load(std::uint32_t type, RKBFile* file, const char* tagPath);
    // The type's names in ascending id order and a null entry, freshly
    // allocated (free with RKFree); null when the type has none.
    static const char** ListNames(std::uint32_t type);

    // The directory listing (dirlist.h for the flags): names of folder's
    // entries, kept by the library until ClearDirectory. Null when a
    // listing stands already or nothing was found.
    static const char** ListDirectory(const char* folder, const char* pattern, std::uint32_t flags);
    static void ClearDirectory();
};
