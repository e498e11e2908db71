/*
 * Keeps the mounted folders and archives in one list ordered by priority and finds which of them
 * holds a file. Mount adds a volume, reading an archive's directory of name hashes and offsets;
 * Find walks the list, looking for a file in a folder and for a hash in an archive. A hit leaves
 * its offset and name in the volume, and VerifyMember then checks them against the header stored
 * in the archive. g_RKVolumeLock guards the list and these per-volume results, so a caller that
 * goes on from Find to VerifyMember should hold it across both.
 */
#include "rigkit/volume.h"

#include "platform/file.h"
#include "platform/path.h"
#include "rigkit/file.h"
#include "rigkit/memory.h"
#include "rigkit/path.h"
#include "rigkit/rkstring.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Highest priority first; Insert keeps this order, and Find depends on it.
RKVolume* g_RKVolumes = nullptr;
// Recursive because the locked functions nest: RKMountVolume holds it while Mount takes it again.
std::recursive_mutex g_RKVolumeLock;

namespace {

constexpr char kSignature[kRKVolumeSignatureSize] = {'R', 'K', 'V', 'o', 'l', 'u', 'm', 'e', '\0'};

bool IsComponentBreak(char c)
{
    // A forward slash is not a break and is hashed as part of the name.
    return c == '\\' || c == ':' || c == '|';
}

std::uint8_t UpperAscii(std::uint8_t c)
{
    // Plain ASCII, independent of the locale: a name must hash alike on every machine to match the
    // stored directory.
    return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

bool ReadU16(plat::File& file, std::uint16_t* value)
{
    std::uint8_t b[2];
    if (file.Read(b, 2) != 2) {
        return false;
    }
    *value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return true;
}

std::uint32_t DecodeU32(const std::uint8_t* b)
{
    // Low byte first, whatever the host's order. Each byte is widened before its shift, so the top
    // one cannot run into the sign bit of an int.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8)
        | (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Inserts in front of the first volume of lower or equal priority, so the
// newest of equal priorities is searched first.
void Insert(RKVolume* volume)
{
    RKVolume** link = &g_RKVolumes;
    // A new volume of priority 3 put into 5, 3, 3 lands right behind the 5.
    while (*link != nullptr && (*link)->m_priority > volume->m_priority) {
        link = &(*link)->m_next;
    }
    volume->m_next = *link;
    *link = volume;
}

void Unlink(RKVolume* volume)
{
    for (RKVolume** link = &g_RKVolumes; *link != nullptr; link = &(*link)->m_next) {
        if (*link == volume) {
            *link = volume->m_next;
            volume->m_next = nullptr;
            return;
        }
    }
}

// Reads the part of the header behind the version and the directory.
bool ReadDirectory(RKVolume* volume)
{
    // The file must stand just behind the version, where Mount leaves it. On failure the volume
    // may be partly filled, and the caller has to discard it.
    plat::File& file = *volume->m_file;
    std::uint8_t fixed[2 + 4 + kRKVolumeNameBuffer];
    if (file.Read(fixed, sizeof fixed) != sizeof fixed) {
        return false;
    }
    volume->m_memberCount = static_cast<std::uint16_t>(fixed[0] | (fixed[1] << 8));
    for (int k = 0; k < 4; ++k) {
        // A position outside the name buffer could never be hashed.
        if (fixed[2 + k] >= kRKVolumeNameBuffer) {
            return false;
        }
        volume->m_indexBytes[k] = fixed[2 + k];
    }
    std::memcpy(volume->m_weights, fixed + 6, kRKVolumeNameBuffer);

    const std::uint32_t count = volume->m_memberCount;
    // An empty archive is valid: the loops over m_memberCount then never touch m_directory.
    if (count == 0) {
        return true;
    }
    const std::uint32_t bytes = count * kRKVolumeEntrySize;
    auto* raw = static_cast<std::uint8_t*>(RKAlloc(bytes, 0));
    if (raw == nullptr) {
        return false;
    }
    const bool complete = file.Read(raw, bytes) == bytes;
    if (complete) {
        volume->m_directory = reinterpret_cast<RKVolumeEntry*>(RKAlloc(count * sizeof(RKVolumeEntry), 0));
        if (volume->m_directory != nullptr) {
            for (std::uint32_t i = 0; i < count; ++i) {
                // Decoded field by field, so the struct's padding and byte order need not match
                // the file's.
                volume->m_directory[i].hash = DecodeU32(raw + i * kRKVolumeEntrySize);
                volume->m_directory[i].offset = DecodeU32(raw + i * kRKVolumeEntrySize + 4);
            }
        }
    }
    RKFree(raw);
    return complete && volume->m_directory != nullptr;
}

// At exit every volume is closed before the lock goes.
struct VolumeListCleanup {
    ~VolumeListCleanup() { RKUnmountAllVolumes(); }
};
// Defined after g_RKVolumeLock, hence destroyed before it; moved above the lock, it would use a
// destroyed mutex at exit.
VolumeListCleanup g_cleanup;

} // namespace

RKVolume::~RKVolume()
{
    // The volume is not unlinked here: whoever deletes it must take it off g_RKVolumes first.
    if (m_file != nullptr) {
        m_file->Close();
    }
    RKFree(m_directory);
}

bool RKVolume::IsHashable(const char* name)
{
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    // Only each component's length is limited, to one less than the buffer, so that a terminating
    // zero remains; the whole path may be longer.
    std::uint32_t run = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (IsComponentBreak(*p)) {
            run = 0;
        } else if (++run >= kRKVolumeNameBuffer) {
            return false;
        }
    }
    return true;
}

std::uint32_t RKVolume::HashName(const char* name)
{
    std::memset(m_lastName, 0, sizeof m_lastName);
    // The 0 for a name that cannot be hashed may equal a real hash, so callers test IsHashable
    // first.
    if (!IsHashable(name)) {
        return 0;
    }
    std::uint8_t buffer[kRKVolumeNameBuffer] = {};
    std::uint32_t i = 0;
    std::uint32_t sum = 0;
    std::uint8_t x = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        const std::uint8_t c = UpperAscii(static_cast<std::uint8_t>(*p));
        // A break character is stored too before the reset; IsHashable keeps even that one within
        // the buffer.
        buffer[i] = c;
        sum += static_cast<std::uint32_t>(m_weights[i]) * c;
        x ^= c;
        if (IsComponentBreak(static_cast<char>(c))) {
            // Starting over at each break leaves just the last component: "DATA\A.TXT" hashes like
            // "a.txt".
            std::memset(buffer, 0, sizeof buffer);
            i = 0;
            sum = 0;
            x = 0;
        } else {
            ++i;
        }
    }
    // The four chosen characters form the upper part of the sum, first one highest. For "A.TXT"
    // with positions 0 to 3 and every weight 1, h is 0x412E5458; the sum is 367 and x is 55, their
    // product 20185 or 0x4ED9, and the hash 0x412EA331.
    std::uint32_t h = 0;
    for (std::uint8_t index : m_indexBytes) {
        h = h * 256 + (index < kRKVolumeNameBuffer ? buffer[index] : 0);
    }
    // The low 16 bits of x * sum count as a signed value.
    const auto mix = static_cast<std::int16_t>(static_cast<std::uint16_t>((x * sum) & 0xFFFFu));
    std::memcpy(m_lastName, buffer, sizeof m_lastName);
    return h + static_cast<std::uint32_t>(static_cast<std::int32_t>(mix));
}

RKVolume* RKVolume::Find(const char* name, RKVolume* start, bool afterStart)
{
    std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
    if (name == nullptr || name[0] == '\0') {
        return nullptr;
    }
    // Passing the last hit with afterStart set continues the search behind it, which finds the
    // same name in volumes of lower rank.
    RKVolume* v = start == nullptr ? g_RKVolumes : (afterStart ? start->m_next : start);
    for (; v != nullptr; v = v->m_next) {
        if (v->IsFolder()) {
            // The joined path sits in a static buffer, which the lock held here protects. A folder
            // is searched for the bare file name; directories in name are dropped.
            const char* joined = v->FileToOpen(name);
            if (joined != nullptr && plat::FileExists(joined)) {
                return v;
            }
            continue;
        }
        // Archives cannot hold such a name, but a folder further down still may.
        if (!IsHashable(name)) {
            continue;
        }
        // Hashed again for each archive, since each has its own weights and positions.
        const std::uint32_t hash = v->HashName(name);
        for (std::uint32_t i = 0; i < v->m_memberCount; ++i) {
            // The first equal hash wins without a look at the name. Different names can share a
            // hash, which is why VerifyMember exists.
            if (v->m_directory[i].hash == hash) {
                v->m_foundOffset = v->m_directory[i].offset;
                v->m_foundHash = hash;
                return v;
            }
        }
    }
    return nullptr;
}

const char* RKVolume::FileToOpen(const char* name) const
{
    static char s_joined[kRKPathMax];
    if (!IsFolder()) {
        // Members lie inside the archive, so the archive itself is the file to open.
        return m_path;
    }
    const char* file = RKGetFileName(name);
    if (file == nullptr || file[0] == '\0') {
        return nullptr;
    }
    const std::uint32_t pathLength = RKStrLen(m_path);
    const std::uint32_t fileLength = RKStrLen(file);
    // The 1 is for the backslash, and the equal case is refused to leave room for the zero. In a
    // buffer of 10, lengths 4 and 4 fit, while 4 and 5 do not.
    if (pathLength + 1 + fileLength >= sizeof s_joined) {
        return nullptr;
    }
    char* end = RKStrCopy(s_joined, m_path);
    if (pathLength == 0 || m_path[pathLength - 1] != '\\') {
        *end++ = '\\';
    }
    RKStrCopy(end, file);
    return s_joined;
}

std::uint32_t RKVolume::NameFieldSize() const
{
    return m_version < kRKVolumeLongNameVersion ? kRKVolumeShortNameField : kRKVolumeLongNameField;
}

bool RKVolume::ReadMemberHeader(plat::File& file, std::uint32_t offset, char (&name)[kRKVolumeLongNameField],
    std::uint32_t* dataOffsetOut, std::uint32_t* sizeOut) const
{
    const std::uint32_t field = NameFieldSize();
    const std::int64_t fileSize = file.Size();
    // Computed in 64 bits, because a damaged offset near the 32-bit limit would otherwise wrap to
    // a small one. A member is its name field, four bytes of size, then the data.
    const std::int64_t dataOffset = static_cast<std::int64_t>(offset) + field + 4;
    // Data offsets and sizes travel as int through RKFile.
    if (fileSize < 0 || dataOffset > fileSize || dataOffset > 0x7FFFFFFF) {
        return false;
    }
    if (file.Seek(offset, plat::kSeekSet) != offset) {
        return false;
    }
    std::uint8_t raw[kRKVolumeLongNameField + 4];
    if (file.Read(raw, field + 4) != field + 4) {
        return false;
    }
    std::memset(name, 0, sizeof name);
    std::memcpy(name, raw, field);
    // A field without a zero would let the string functions run past the buffer.
    if (std::memchr(name, '\0', field) == nullptr) {
        return false;
    }
    const std::uint32_t size = DecodeU32(raw + field);
    // The check above made the difference non-negative. In a file of 1000 bytes with data at 960,
    // a size up to 40 passes. On success the file is left standing at the first data byte.
    if (size > fileSize - dataOffset || dataOffset + size > 0x7FFFFFFF) {
        return false;
    }
    *dataOffsetOut = static_cast<std::uint32_t>(dataOffset);
    *sizeOut = size;
    return true;
}

bool RKVolume::VerifyMember(plat::File& file, std::uint32_t* dataOffsetOut, std::uint32_t* sizeOut) const
{
    char stored[kRKVolumeLongNameField];
    std::uint32_t dataOffset = 0;
    std::uint32_t size = 0;
    // Relies on what the last Find left in this volume, so no other lookup may come between. Case
    // is ignored because the hash ignores it too.
    if (!ReadMemberHeader(file, m_foundOffset, stored, &dataOffset, &size)
        || RKStrICmp(stored, m_lastName) != 0) {
        return false;
    }
    if (dataOffsetOut != nullptr) {
        *dataOffsetOut = dataOffset;
    }
    if (sizeOut != nullptr) {
        *sizeOut = size;
    }
    return true;
}

int RKVolume::CountDamagedMembers()
{
    std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
    if (IsFolder()) {
        return 0;
    }
    int damaged = 0;
    // Only headers are read; damage inside a member's data goes unnoticed.
    for (std::uint32_t i = 0; i < m_memberCount; ++i) {
        char stored[kRKVolumeLongNameField];
        std::uint32_t dataOffset = 0;
        std::uint32_t size = 0;
        // A member whose name no longer hashes to its entry is as lost as one
        // cut off: no lookup reaches it.
        if (!ReadMemberHeader(*m_file, m_directory[i].offset, stored, &dataOffset, &size)
            || !IsHashable(stored) || HashName(stored) != m_directory[i].hash) {
            ++damaged;
        }
    }
    // The checks above left a member's name here; cleared, it cannot pass for one that was looked
    // up.
    std::memset(m_lastName, 0, sizeof m_lastName);
    return damaged;
}

bool RKVolume::Mount(const char* path, std::uint32_t priority)
{
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    const char* fullPath = RKFullPath(nullptr, path);
    if (fullPath == nullptr) {
        return false;
    }
    // Copied at once, because RKFullPath answers from a buffer it reuses.
    char full[kRKPathMax];
    RKStrCopyBounded(full, sizeof full, fullPath);

    std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
    if (RKVolume* mounted = FindMounted(full)) {
        // A path is mounted only once. A new priority moves the volume, and it must leave the list
        // before the value changes, or the order would break.
        if (mounted->m_priority != priority) {
            Unlink(mounted);
            mounted->m_priority = priority;
            Insert(mounted);
        }
        return true;
    }

    // An extension on the last component makes it an archive.
    const char* dot = RKStrRChr(full, '.');
    const char* slash = RKStrRChr(full, '\\');
    // "C:\GAME.V1\DATA" is a folder since its dot precedes the last backslash, "DATA." is one too,
    // and "DATA.RKV" is an archive. A folder is added without checking that it exists.
    const bool archive = dot != nullptr && dot[1] != '\0' && (slash == nullptr || dot > slash);
    auto* volume = new RKVolume;
    volume->m_priority = priority;
    RKStrCopyBounded(volume->m_path, sizeof volume->m_path, full);
    if (!archive) {
        Insert(volume);
        return true;
    }

    std::unique_ptr<plat::File> file = plat::File::Open(full, "rb");
    char signature[kRKVolumeSignatureSize];
    std::uint16_t version = 0;
    if (file == nullptr || file->Read(signature, sizeof signature) != sizeof signature
        || RKStrNICmp(signature, kSignature, sizeof signature) != 0 || !ReadU16(*file, &version)
        || version > kRKVolumeMaxVersion) {
        // Not on the list yet, so deleting is enough here; the failure below must unlink first.
        delete volume;
        return false;
    }
    volume->m_version = version;
    volume->m_file = std::move(file);
    Insert(volume);
    if (!ReadDirectory(volume)) {
        Unlink(volume);
        delete volume;
        return false;
    }
    return true;
}

RKVolume* RKVolume::FindMounted(const char* fullPath)
{
    for (RKVolume* v = g_RKVolumes; v != nullptr; v = v->m_next) {
        // Expects a full path, as Mount stores it, and takes no lock itself: callers hold it.
        if (RKStrICmp(v->m_path, fullPath) == 0) {
            return v;
        }
    }
    return nullptr;
}

int RKVolume::Unmount(std::uint32_t priority)
{
    std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
    int count = 0;
    RKVolume** link = &g_RKVolumes;
    while (*link != nullptr) {
        RKVolume* v = *link;
        // After a removal link already leads to the next volume, so it moves on only past one that
        // stays.
        if (v->m_priority == priority) {
            *link = v->m_next;
            delete v;
            ++count;
        } else {
            link = &v->m_next;
        }
    }
    return count;
}

int RKMountVolume(const char* name, std::uint32_t priority)
{
    // Taken before resolving, because the answer sits in a static buffer until it is copied below.
    std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
    const char* resolved = RKResolveVolumePath(name);
    if (resolved == nullptr) {
        return 1;
    }
    char path[kRKPathMax];
    RKStrCopyBounded(path, sizeof path, resolved);
    return RKVolume::Mount(path, priority) ? 0 : 1;
}

RKMountResult RKMountVolumeChecked(const char* name, std::uint32_t priority)
{
    std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
    const char* resolved = RKResolveVolumePath(name);
    if (resolved == nullptr) {
        return RKMountResult::Missing;
    }
    char path[kRKPathMax];
    RKStrCopyBounded(path, sizeof path, resolved);
    if (!RKVolume::Mount(path, priority)) {
        return RKMountResult::Unreadable;
    }
    RKVolume* volume = RKVolume::FindMounted(path);
    // A damaged archive stays mounted, so its intact members can still be found.
    return volume != nullptr && volume->CountDamagedMembers() > 0 ? RKMountResult::Damaged
                                                                  : RKMountResult::Mounted;
}

int RKUnmountVolumes(std::uint32_t priority)
{
    return RKVolume::Unmount(priority);
}

int RKUnmountAllVolumes()
{
    std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
    int count = 0;
    while (g_RKVolumes != nullptr) {
        RKVolume* v = g_RKVolumes;
        // The head is moved on before the delete, so the list never leads to a freed volume.
        g_RKVolumes = v->m_next;
        delete v;
        ++count;
    }
    return count;
}

const char* RKResolveVolumePath(const char* name)
{
    static char s_result[kRKPathMax];
    if (name == nullptr || name[0] == '\0') {
        return nullptr;
    }
    // Leaves a hit in s_result, which the next successful call overwrites; callers copy it. The
    // "." directory is tried first, then mounted folders by priority, then the program's
    // directory.
    auto tryIn = [&](const char* dir) -> bool {
        const char* full = RKFullPath(dir, name);
        if (full == nullptr || !RKFileExists(full, true)) {
            return false;
        }
        RKStrCopyBounded(s_result, sizeof s_result, full);
        return true;
    };
    if (tryIn(".")) {
        return s_result;
    }
    std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
    for (RKVolume* v = g_RKVolumes; v != nullptr; v = v->m_next) {
        if (v->IsFolder()) {
            // The folder path is copied: RKFullPath's buffer is reused.
            char folder[kRKPathMax + 1];
            RKStrCopyBounded(folder, sizeof folder - 1, v->m_path);
            // A trailing backslash keeps a dotted folder name from being taken
            // for a file.
            const std::uint32_t length = RKStrLen(folder);
            // The array is one byte longer than the copy may fill, which leaves room for this
            // backslash.
            if (length > 0 && folder[length - 1] != '\\') {
                folder[length] = '\\';
                folder[length + 1] = '\0';
            }
            if (tryIn(folder)) {
                return s_result;
            }
        }
    }
    const std::string programDir = plat::ProgramDir() + "\\";
    if (tryIn(programDir.c_str())) {
        return s_result;
    }
    return nullptr;
}
