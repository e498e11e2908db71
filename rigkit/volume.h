#pragma once
// Mounted volumes: .rkv archives (a directory of hashed member names in front
// of the members) and plain folders mounted like archives. The list is kept
// in descending order of priority; the priority is also the group by which
// the owner unmounts.

#include "platform/file.h"
#include "rigkit/file.h"

#include <cstdint>
#include <memory>
#include <mutex>

// Archive layout, integers little-endian.
inline constexpr std::uint32_t kRKVolumeSignatureSize = 9; // "RKVolume" and a zero
inline constexpr std::uint32_t kRKVolumeHeaderSize = 41;
inline constexpr std::uint32_t kRKVolumeEntrySize = 8;
inline constexpr std::uint16_t kRKVolumeMaxVersion = 2000;
// From this version on a member's name field holds 24 bytes, before it 13.
inline constexpr std::uint16_t kRKVolumeLongNameVersion = 2000;
inline constexpr std::uint32_t kRKVolumeShortNameField = 13;
inline constexpr std::uint32_t kRKVolumeLongNameField = 24;
// The hash buffer: one name component of at most 23 characters and its zero.
inline constexpr std::uint32_t kRKVolumeNameBuffer = 24;
// Only the temporary mount of a volume "|" member open uses this priority.
inline constexpr std::uint32_t kRKTemporaryPriority = 0xFFFFFFFFu;

struct RKVolumeEntry {
    std::uint32_t hash = 0;
    std::uint32_t offset = 0; // of the member from the start of the archive
};

class RKVolume {
public:
    RKVolume() = default;
    ~RKVolume();
    RKVolume(const RKVolume&) = delete;
    RKVolume& operator=(const RKVolume&) = delete;

    // The hash of the last component of name under this volume's index bytes
    // and weights; the upper-cased component is left in m_lastName. Null or
    // empty names give 0; so does a name with a component of more than 23
    // characters, which leaves m_lastName empty (see IsHashable).
    std::uint32_t HashName(const char* name);
    // Whether every component of name fits the hash buffer (and name is not
    // empty). Archive lookups refuse other names.
    static bool IsHashable(const char* name);

    // The first volume from start (the list head when null; the one after
    // start with afterStart) that may hold name: a folder holding the file,
    // or an archive with an entry of name's hash (recorded in m_foundOffset
    // and m_foundHash). Callers hold g_RKVolumeLock.
    static RKVolume* Find(const char* name, RKVolume* start, bool afterStart);
    // Mounts an archive or a folder, or gives a mounted one the new priority.
    static bool Mount(const char* path, std::uint32_t priority);
    // Closes and removes every volume of that priority; answers how many.
    static int Unmount(std::uint32_t priority);
    // The mounted volume of that full path (either case), or null. Callers
    // hold g_RKVolumeLock.
    static RKVolume* FindMounted(const char* fullPath);

    bool IsFolder() const { return m_file == nullptr; }
    // The file to open for name found in this volume: the archive, or for a
    // folder the joined path (in a buffer shared by all folders, so built and
    // used under the lock). Null when the joined path does not fit.
    const char* FileToOpen(const char* name) const;
    // Whether the member recorded by the last Find is the one asked for: file
    // (the archive, opened by the caller or m_file) is read at the found
    // offset and the stored name compared with m_lastName. On a match the
    // file stands at the member's data and the data offset and size are
    // given. A damaged entry (past the file's end, a name without its zero)
    // does not match.
    bool VerifyMember(plat::File& file, std::uint32_t* dataOffsetOut, std::uint32_t* sizeOut) const;
    // How many directory entries of an archive lead to no member: the member
    // runs past the file's end (a copy cut short), its name field has no
    // zero, or its name does not hash to the entry. 0 for a folder.
    int CountDamagedMembers();
    std::uint32_t NameFieldSize() const;
    // The member stored at offset in file: its name, data offset and size,
    // when the whole of it lies inside the file and the name has its zero.
    bool ReadMemberHeader(plat::File& file, std::uint32_t offset, char (&name)[kRKVolumeLongNameField],
        std::uint32_t* dataOffsetOut, std::uint32_t* sizeOut) const;

    RKVolume* m_next = nullptr;
    std::uint32_t m_priority = 0;
    std::uint16_t m_memberCount = 0;
    std::uint16_t m_version = 0;
    char m_path[kRKPathMax] = {};
    RKVolumeEntry* m_directory = nullptr; // RKAlloc'd; null for a folder or an empty archive
    std::uint8_t m_indexBytes[4] = {};
    std::uint8_t m_weights[kRKVolumeNameBuffer] = {};
    std::unique_ptr<plat::File> m_file; // the archive, open while mounted; null for a folder
    std::uint32_t m_foundOffset = 0;
    std::uint32_t m_foundHash = 0;
    char m_lastName[kRKVolumeNameBuffer] = {};
};

// The volume list, highest priority first, and the lock every walk of it
// holds (recursive: a volume "|" member open mounts while holding it).
extern RKVolume* g_RKVolumes;
extern std::recursive_mutex g_RKVolumeLock;

// Mounts name, resolved by RKResolveVolumePath: 0 when mounted, 1 when not.
int RKMountVolume(const char* name, std::uint32_t priority);
// What RKMountVolumeChecked found.
enum class RKMountResult {
    Mounted, // whole
    Missing, // name is nowhere on disk
    Unreadable, // no volume, or its header or directory cut short: not mounted
    Damaged, // mounted, but members are lost (CountDamagedMembers); the others are found
};
// RKMountVolume for an owner that tells the player about damaged data; it
// reads every member's header once.
RKMountResult RKMountVolumeChecked(const char* name, std::uint32_t priority);
// RKVolume::Unmount.
int RKUnmountVolumes(std::uint32_t priority);
// Unmounts every volume (at exit, and for tests); answers how many.
int RKUnmountAllVolumes();
// The full path of name as it exists on disk: relative to the current
// directory, then to each mounted folder volume, then to the program's
// folder. In a static buffer; null when none exists.
const char* RKResolveVolumePath(const char* name);
