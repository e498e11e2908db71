/*
 * Gives one reading interface over two kinds of data: a loose disk file, and a byte range inside
 * an archive volume. Open tries the disk, then walks the volumes under g_RKVolumeLock; OpenIn
 * turns a hit into an Opened record, and Take moves it into the object. From then on m_isMember
 * steers the calls: a member keeps its own position and adds m_base when seeking, while a loose
 * file leaves position and length to the platform. RKFindFile and RKFileExists repeat the volume
 * walk without creating an RKFile.
 */
#include "rigkit/file.h"

#include "platform/file.h"
#include "rigkit/path.h"
#include "rigkit/rkstring.h"
#include "rigkit/volume.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

// Offsets past 2147483647 are reported as that number instead of wrapping negative. Only the upper
// side is bounded, so callers turn negative values into their own failure answer first.
int ClampToInt(std::int64_t value)
{
    return static_cast<int>(value > kIntMax ? kIntMax : value);
}

// Volumes are read-only: writing modes never reach them.
bool IsWritingMode(const char* mode)
{
    return RKStrIChr(mode, 'w') != nullptr || RKStrIChr(mode, 'a') != nullptr;
}

// Opens name in a volume that Find answered: the folder's file, or the
// archive when the member's stored name matches. Caller holds the lock.
RKFile::Opened OpenIn(RKVolume* volume, const char* name, const char* mode)
{
    RKFile::Opened out;
    const char* path = volume->FileToOpen(name);
    if (path == nullptr) {
        return out;
    }
    std::unique_ptr<plat::File> file = plat::File::Open(path, mode);
    if (file == nullptr) {
        return out;
    }
    if (!volume->IsFolder()) {
        // For an archive, path names the whole archive; VerifyMember supplies where the member's
        // bytes start and how many there are. On a mismatch the local handle closes itself on
        // return.
        if (!volume->VerifyMember(*file, &out.base, &out.size)) {
            return out;
        }
        out.member = true;
    }
    out.file = std::move(file);
    return out;
}

bool CopyPath(char* out, const char* path)
{
    // The zero needs a byte too: 299 characters fit the 300-byte buffer, 300 are refused. The
    // length is checked even when out is null.
    if (RKStrLen(path) >= kRKPathMax) {
        return false;
    }
    if (out != nullptr) {
        RKStrCopy(out, path);
    }
    return true;
}

} // namespace

RKFile::RKFile() = default;

RKFile::~RKFile()
{
    Close();
}

bool RKFile::Take(Opened opened)
{
    if (opened.file == nullptr)
        return false;
    m_file = std::move(opened.file);
    m_isMember = opened.member;
    m_base = opened.base;
    m_size = opened.size;
    m_position = 0;
    return true;
}

bool RKFile::Open(const char* name, const char* mode)
{
    if (m_file != nullptr || name == nullptr || name[0] == '\0' || mode == nullptr) {
        return false;
    }
    // A name with a bar is settled here alone; if the volume route fails, neither the disk nor the
    // other volumes are tried.
    if (RKStrChr(name, '|') != nullptr) {
        return OpenInVolume(name, mode);
    }
    if (Take({plat::File::Open(name, mode)})) {
        return true;
    }
    if (IsWritingMode(mode)) {
        return false;
    }
    // Held across the whole walk, because each Find continues from v and OpenIn expects its caller
    // to have the lock.
    std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
    for (RKVolume* v = RKVolume::Find(name, nullptr, false); v != nullptr;
         v = RKVolume::Find(name, v, true)) {
        // A hit that cannot be opened or verified does not end the search; the next volume with
        // that name gets its turn.
        if (Take(OpenIn(v, name, mode)))
            return true;
    }
    return false;
}

bool RKFile::OpenInVolume(const char* name, const char* mode)
{
    if (m_file != nullptr || name == nullptr || mode == nullptr || IsWritingMode(mode)) {
        return false;
    }
    const char* bar = RKStrChr(name, '|');
    // Both sides of the bar must be present: "|a" and "v|" are refused.
    if (bar == nullptr || bar == name || bar[1] == '\0') {
        return false;
    }
    const std::string volumeName(name, bar);
    const char* member = bar + 1;
    const char* fullPath = RKFullPath(nullptr, volumeName.c_str());
    if (fullPath == nullptr) {
        return false;
    }
    char full[kRKPathMax];
    RKStrCopyBounded(full, sizeof full, fullPath);

    std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
    RKVolume* volume = RKVolume::FindMounted(full);
    bool temporary = false;
    if (volume == nullptr) {
        if (!RKVolume::Mount(full, kRKTemporaryPriority)) {
            return false;
        }
        volume = RKVolume::FindMounted(full);
        temporary = true;
    }
    // Find may answer a later volume that has the same member name, so a hit counts only when it
    // is this very volume.
    if (volume != nullptr && RKVolume::Find(member, volume, false) == volume) {
        Take(OpenIn(volume, member, mode));
    }
    // The opened file is a handle of its own from plat::File::Open, not the volume's, so reading
    // goes on after the unmount.
    if (temporary) {
        RKVolume::Unmount(kRKTemporaryPriority);
    }
    return m_file != nullptr;
}

int RKFile::Close()
{
    // Block files keep blocks open until here.
    while (EndBlock()) { }
    int result = -1;
    if (m_file != nullptr) {
        result = m_file->Close();
        m_file.reset();
    }
    m_base = 0;
    m_size = 0;
    m_position = 0;
    m_isMember = false;
    return result;
}

std::uint32_t RKFile::Read(void* buffer, std::uint32_t count)
{
    if (m_file == nullptr || buffer == nullptr || count == 0) {
        return 0;
    }
    if (m_isMember) {
        // Size 100 at position 90 leaves 10, so a request for 30 reads 10. The comparison keeps
        // the unsigned subtraction from wrapping.
        const std::uint32_t left = m_position < m_size ? m_size - m_position : 0;
        if (count > left) {
            count = left;
        }
        if (count == 0) {
            return 0;
        }
    }
    const auto read = static_cast<std::uint32_t>(m_file->Read(buffer, count));
    if (m_isMember) {
        m_position += read;
    }
    return read;
}

std::uint32_t RKFile::Write(const void* buffer, std::uint32_t count)
{
    if (m_file == nullptr || buffer == nullptr || count == 0 || m_isMember) {
        return 0;
    }
    return static_cast<std::uint32_t>(m_file->Write(buffer, count));
}

int RKFile::Tell()
{
    if (m_file == nullptr) {
        return -1;
    }
    if (m_isMember) {
        return static_cast<int>(m_position);
    }
    const std::int64_t position = m_file->Tell();
    return position < 0 ? -1 : ClampToInt(position);
}

int RKFile::Seek(int offset, int origin)
{
    if (m_file == nullptr) {
        return -1;
    }
    if (!m_isMember) {
        const std::int64_t position = m_file->Seek(offset, origin);
        return position < 0 ? -1 : ClampToInt(position);
    }
    // 64 bits, so position plus offset cannot overflow and a negative result stays visible: 10 -
    // 50 gives -40, which is clamped to 0 below.
    std::int64_t target = 0;
    switch (origin) {
    case plat::kSeekSet:
        target = offset;
        break;
    case plat::kSeekCur:
        target = static_cast<std::int64_t>(m_position) + offset;
        break;
    case plat::kSeekEnd:
        // From the end as the platform counts it, so a member and a loose
        // file that overrides it agree.
        target = static_cast<std::int64_t>(m_size) + offset;
        break;
    default:
        return -1;
    }
    if (target < 0) {
        target = 0;
    } else if (target > m_size) {
        target = m_size;
    }
    // The member's target becomes a file offset by adding its base: base 5000, size 100 and -20
    // from the end give 80 in the member, 5080 in the file.
    m_file->Seek(static_cast<std::int64_t>(m_base) + target, plat::kSeekSet);
    m_position = static_cast<std::uint32_t>(target);
    return static_cast<int>(target);
}

int RKFile::Size()
{
    if (m_file == nullptr) {
        return 0;
    }
    if (m_isMember) {
        return static_cast<int>(m_size);
    }
    const std::int64_t size = m_file->Size();
    return size < 0 ? 0 : ClampToInt(size);
}

std::uint32_t RKFile::ReadString(char* buffer, std::uint32_t max)
{
    if (m_file == nullptr || buffer == nullptr) {
        return 0;
    }
    std::uint32_t count = 0;
    while (max == 0 || count < max) {
        char c = '\0';
        if (Read(&c, 1) != 1) {
            // Ended without its zero: terminate when the buffer has room.
            if (max != 0 && count < max) {
                buffer[count] = '\0';
            }
            break;
        }
        // When max runs out before a zero, none is added: "abcdef" with max 4 stores "abcd" and
        // answers 4.
        buffer[count++] = c;
        if (c == '\0') {
            break;
        }
    }
    return count;
}

std::uint32_t RKFile::WriteString(const char* text, std::uint32_t max)
{
    if (text == nullptr) {
        return 0;
    }
    std::uint32_t length = RKStrLen(text) + 1;
    if (max != 0 && length > max) {
        length = max;
    }
    return Write(text, length);
}

bool RKFile::FindBlock(const char* /*tagPath*/, int /*n*/)
{
    return false;
}

bool RKFile::BeginBlock(const char* /*tag*/)
{
    return false;
}

// Close loops until this answers false, so an override must do so once no block is open.
bool RKFile::EndBlock()
{
    return false;
}

bool RKFindFile(const char* name, char* fullPathOut, std::uint32_t* dataOffsetOut, std::uint32_t* sizeOut)
{
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    auto answer = [&](const char* path, std::uint32_t offset, std::uint32_t size) {
        // Checked first, so a path that is too long leaves the offset and size outputs untouched.
        if (!CopyPath(fullPathOut, path)) {
            return false;
        }
        if (dataOffsetOut != nullptr) {
            *dataOffsetOut = offset;
        }
        if (sizeOut != nullptr) {
            *sizeOut = size;
        }
        return true;
    };
    if (std::unique_ptr<plat::File> file = plat::File::Open(name, "rb")) {
        const std::int64_t length = file->Size();
        return answer(name, 0, static_cast<std::uint32_t>(length < 0 ? 0 : length));
    }
    std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
    for (RKVolume* v = RKVolume::Find(name, nullptr, false); v != nullptr;
         v = RKVolume::Find(name, v, true)) {
        if (v->IsFolder()) {
            const char* path = v->FileToOpen(name);
            std::unique_ptr<plat::File> file = path != nullptr ? plat::File::Open(path, "rb") : nullptr;
            if (file != nullptr) {
                const std::int64_t length = file->Size();
                return answer(path, 0, static_cast<std::uint32_t>(length < 0 ? 0 : length));
            }
            continue;
        }
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        // Checks through the volume's already open file, where OpenIn opens a new handle for the
        // caller to keep.
        if (v->VerifyMember(*v->m_file, &offset, &size)) {
            return answer(v->m_path, offset, size);
        }
    }
    return false;
}

bool RKFileExists(const char* name, bool diskOnly)
{
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    // With diskOnly neither the volumes nor their lock are touched.
    if (!diskOnly) {
        std::lock_guard<std::recursive_mutex> guard(g_RKVolumeLock);
        for (RKVolume* v = RKVolume::Find(name, nullptr, false); v != nullptr;
             v = RKVolume::Find(name, v, true)) {
            if (v->IsFolder()) {
                const char* path = v->FileToOpen(name);
                if (path != nullptr && plat::FileExists(path)) {
                    return true;
                }
            } else if (v->VerifyMember(*v->m_file, nullptr, nullptr)) {
                return true;
            }
        }
    }
    return !plat::FindFiles(name).empty();
}
