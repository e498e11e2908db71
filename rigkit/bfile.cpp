/*
 * Reads and writes nested tagged blocks, and runs of bytes stored plain or LZ-packed, on top of
 * RKFile. Writing keeps a small stack of start positions: BeginBlock puts down a header with a
 * placeholder length and EndBlock goes back to patch it, innermost block first. Searching keeps a
 * separate ReadState: FindBlock decides whether to go on from the last find or start over, and
 * WalkToNext steps from header to header. ReadCompressed and WriteCompressed work at the current
 * file position and know nothing of the blocks around them.
 */
#include "rigkit/bfile.h"

#include "platform/file.h"
#include "rigkit/byteorder.h"
#include "rigkit/lz.h"
#include "rigkit/memory.h"

#include <algorithm>
#include <cstring>

namespace {

// Four tag bytes and the length word; a block's length does not count them.
constexpr std::uint32_t kHeaderSize = 8;
constexpr std::uint32_t kLengthMask = 0x7FFFFFFFu;

} // namespace

RKBFile::RKBFile() = default;

RKBFile::~RKBFile()
{
    // Needed here: once the base destructor runs, a virtual EndBlock no longer reaches this class,
    // and open blocks would keep their placeholder length.
    Close();
}

int RKBFile::Close()
{
    // RKFile::Close ends the open blocks through the virtual EndBlock.
    const int result = RKFile::Close();
    // Cleared only after the base close, because EndBlock still needs the depth and the starts to
    // patch the open blocks.
    m_writeDepth = 0;
    std::fill(std::begin(m_starts), std::end(m_starts), 0u);
    ClearReadState();
    return result;
}

// On a short read value keeps what it held, but the bytes that did come are consumed.
bool RKBFile::ReadU32(std::uint32_t* value)
{
    std::uint8_t b[4];
    if (Read(b, 4) != 4)
        return false;
    *value = RKLoadU32(b);
    return true;
}

bool RKBFile::WriteU32(std::uint32_t value)
{
    std::uint8_t b[4];
    RKStoreU32(b, value);
    return Write(b, 4) == 4;
}

bool RKBFile::BeginBlock(const char* tag)
{
    if (!IsOpen() || tag == nullptr || std::strlen(tag) != 4 || m_writeDepth >= kRKBlockMaxDepth)
        return false;
    const int start = Tell();
    if (start < 0)
        return false;
    std::uint8_t header[kHeaderSize];
    std::memcpy(header, tag, 4);
    // Holds the place of the length until EndBlock overwrites it.
    std::memcpy(header + 4, "####", 4);
    // The depth is not raised yet, so going back to the start is all the undoing a partial header
    // needs.
    if (Write(header, kHeaderSize) != kHeaderSize) {
        Seek(start, plat::kSeekSet);
        return false;
    }
    // The container learns here that it has a child; EndBlock copies the bit into its length word,
    // and without it a search would skip the children.
    if (m_writeDepth > 0)
        m_starts[m_writeDepth - 1] |= kRKBlockHoldsBlocks;
    m_starts[m_writeDepth] = static_cast<std::uint32_t>(start);
    ++m_writeDepth;
    return true;
}

// A block started at 100 with 20 data bytes ends at 128: the length 128 - 100 - 8 = 20 goes to
// position 104, and the file returns to 128 for whatever follows.
bool RKBFile::EndBlock()
{
    if (m_writeDepth == 0) {
        ClearReadState();
        return false;
    }
    // The block is given up even when its length cannot be written, so that
    // a failing block never keeps the ones around it from ending.
    --m_writeDepth;
    const std::uint32_t start = m_starts[m_writeDepth] & kLengthMask;
    const bool holdsBlocks = (m_starts[m_writeDepth] & kRKBlockHoldsBlocks) != 0;
    m_starts[m_writeDepth] = 0;
    const int end = Tell();
    // A position inside or before the header would make the unsigned length below wrap.
    if (end < 0 || static_cast<std::int64_t>(end) - start - kHeaderSize < 0)
        return false;
    const std::uint32_t length = static_cast<std::uint32_t>(end) - start - kHeaderSize;
    if (Seek(static_cast<int>(start + 4), plat::kSeekSet) < 0)
        return false;
    // The result is kept for later so that the file goes back to the end even when the patch
    // fails.
    const bool written = WriteU32(length | (holdsBlocks ? kRKBlockHoldsBlocks : 0));
    return Seek(end, plat::kSeekSet) == end && written;
}

// Goes depth first: a found or passed block that holds blocks is entered, a leaf is jumped over.
// With a leaf at 0 of 20 bytes, position is 8 and its end 28; the next round moves to 28, the one
// after leaves the level and the header at 28 is read.
bool RKBFile::WalkToNext(const char* tagPath, std::uint32_t pathLength)
{
    const std::uint32_t fileSize = m_read.ends[0] & kLengthMask;
    for (;;) {
        const std::uint32_t end = m_read.ends[m_read.level] & kLengthMask;
        if (m_read.position >= end) {
            if (m_read.level == 0)
                return false;
            --m_read.level;
            std::memset(m_read.tagPath + 4 * m_read.level, 0, 4);
            continue;
        }
        // Leaf data holds no headers. This jump is also how a new search gets past the leaf found
        // last.
        if ((m_read.ends[m_read.level] & kRKBlockHoldsBlocks) == 0) {
            m_read.position = end;
            continue;
        }
        if (m_read.level >= kRKBlockMaxDepth || end - m_read.position < kHeaderSize)
            return false;
        if (Seek(static_cast<int>(m_read.position), plat::kSeekSet) != static_cast<int>(m_read.position))
            return false;
        std::uint8_t header[kHeaderSize];
        if (Read(header, kHeaderSize) != kHeaderSize)
            return false;
        const std::uint32_t word = RKLoadU32(header + 4);
        const std::uint32_t length = word & kLengthMask;
        const std::uint32_t dataStart = m_read.position + kHeaderSize;
        // A block must fit in its container, which lies inside the file.
        if (length >= fileSize || length > end - dataStart)
            return false;
        ++m_read.level;
        std::memcpy(m_read.tagPath + 4 * (m_read.level - 1), header, 4);
        m_read.ends[m_read.level] = (dataStart + length) | (word & kRKBlockHoldsBlocks);
        m_read.position = dataStart;
        m_read.length = length;
        // The level must fit too, so a 4-character path matches only at the top and an 8-character
        // one only inside a block.
        if (m_read.level * 4 == pathLength && std::memcmp(m_read.tagPath, tagPath, pathLength) == 0)
            return true;
    }
}

bool RKBFile::FindBlock(const char* tagPath, int n)
{
    if (!IsOpen() || tagPath == nullptr)
        return false;
    const std::size_t pathLength = std::strlen(tagPath);
    if (pathLength != 4 && pathLength != 8)
        return false;

    // A zero end marks a file not searched yet; it stays zero when the tag test fails, so the next
    // call tests again.
    if (m_read.ends[0] == 0) {
        // The first search: a block file begins with a printable tag.
        const int at = Tell();
        const int size = Size();
        std::uint8_t tag[4];
        if (at < 0 || size <= 0 || Read(tag, 4) != 4) {
            if (at >= 0)
                Seek(at, plat::kSeekSet);
            return false;
        }
        Seek(at, plat::kSeekSet);
        for (std::uint8_t c : tag) {
            if (c < 33 || c > 127)
                return false;
        }
        ClearReadState();
        // The file itself counts as a container of blocks, so the walk treats level 0 like the
        // others.
        m_read.ends[0] = static_cast<std::uint32_t>(size) | kRKBlockHoldsBlocks;
        m_read.position = static_cast<std::uint32_t>(at);
    }

    const ReadState saved = m_read;
    const bool samePath
        = m_read.level * 4 == pathLength && std::memcmp(m_read.tagPath, tagPath, pathLength) == 0;
    std::uint32_t wanted = 1;
    bool restart = false;
    std::uint32_t occurrence = 0;
    // For another path, a number counts from the start of the file, while 0 or less takes the next
    // match from here and leaves its number unknown (0).
    if (!samePath) {
        if (n >= 1) {
            restart = true;
            wanted = static_cast<std::uint32_t>(n);
            occurrence = wanted;
        }
    } else {
        const std::uint32_t m = m_read.occurrence;
        if (m == 0 && Tell() == static_cast<int>(m_read.position))
            return true;
        if (n < 0)
            return false;
        if (n == 0) {
            occurrence = m == 0 ? 0 : m + 1;
        } else if (static_cast<std::uint32_t>(n) == m) {
            return Seek(static_cast<int>(m_read.position), plat::kSeekSet)
                == static_cast<int>(m_read.position);
        } else if (m != 0 && static_cast<std::uint32_t>(n) > m) {
            // Standing at occurrence 2 and asked for 5, the walk needs three more matches and not
            // a restart.
            wanted = static_cast<std::uint32_t>(n) - m;
            occurrence = static_cast<std::uint32_t>(n);
        } else {
            // An earlier occurrence, or a block whose number is unknown, can only be counted from
            // the start.
            restart = true;
            wanted = static_cast<std::uint32_t>(n);
            occurrence = wanted;
        }
    }

    if (restart) {
        // The file's end must survive the clearing, since 0 there would mean no search yet.
        const std::uint32_t fileEnd = m_read.ends[0];
        ClearReadState();
        m_read.ends[0] = fileEnd;
    }
    bool found = true;
    for (std::uint32_t i = 0; i < wanted && found; ++i)
        found = WalkToNext(tagPath, static_cast<std::uint32_t>(pathLength));
    if (found
        && Seek(static_cast<int>(m_read.position), plat::kSeekSet) == static_cast<int>(m_read.position)) {
        m_read.occurrence = occurrence;
        return true;
    }
    // State and file go back together; after an earlier find that is the start of that block's
    // data.
    m_read = saved;
    Seek(static_cast<int>(m_read.position), plat::kSeekSet);
    return false;
}

std::uint32_t RKBFile::WriteCompressed(const void* data, std::uint32_t size, int method)
{
    // Methods 1 and 2 have no packing; the program writes only 0 and 3.
    if (!IsOpen() || data == nullptr || (method != kRKPackStored && method != kRKPackLZ))
        return 0;
    // LZ becomes 3 | 0x80 = 0x83. The first length that follows counts the four bytes of the
    // second, hence packed + 4.
    const std::uint8_t methodByte = static_cast<std::uint8_t>(method | kRKPackNewForm);
    std::uint8_t header[9];
    header[0] = methodByte;
    if (size == 0) {
        RKStoreU32(header + 1, 4);
        RKStoreU32(header + 5, 0);
        Write(header, sizeof header);
        return 0;
    }
    // Computed in 64 bits, because doubling a size of 2 GiB or more would wrap in 32.
    const std::uint64_t workSize
        = std::max<std::uint64_t>({2ull * size, 1024ull, method == kRKPackLZ ? RKLZMaxPacked(size) : 0ull});
    if (workSize > 0xFFFFFFFFull)
        return 0;
    auto* work = static_cast<std::uint8_t*>(RKAlloc(static_cast<std::uint32_t>(workSize), 0));
    if (work == nullptr)
        return 0;
    std::uint32_t packed = size;
    if (method == kRKPackStored)
        std::memcpy(work, data, size);
    else
        packed = RKLZCompress(work, data, size);
    std::uint32_t answer = 0;
    if (packed <= 0xFFFFFFFFu - 4) {
        RKStoreU32(header + 1, packed + 4);
        RKStoreU32(header + 5, size);
        if (Write(header, sizeof header) == sizeof header && Write(work, packed) == packed)
            answer = packed;
    }
    RKFree(work);
    return answer;
}

std::uint32_t RKBFile::ReadCompressed(void** buffer, std::uint32_t size, bool oldForm)
{
    if (!IsOpen() || buffer == nullptr)
        return 0;
    // Into the caller's buffer only with its size known.
    if (*buffer != nullptr && size == 0)
        return 0;
    std::uint8_t methodByte = 0;
    if (Read(&methodByte, 1) != 1)
        return 0;
    // The old layout needs both a clear bit 7 and the caller's consent; otherwise two length words
    // are expected.
    const bool old = methodByte < kRKPackNewForm && oldForm;
    const int method = methodByte & 0x7F;
    if (method != kRKPackStored && method != kRKPackLZ) {
        Seek(-1, plat::kSeekCur);
        return 0;
    }
    std::uint32_t packed = 0;
    std::uint32_t unpacked = size;
    if (old) {
        if (!ReadU32(&packed))
            return 0;
    } else {
        std::uint32_t packedPlus4 = 0;
        if (!ReadU32(&packedPlus4) || !ReadU32(&unpacked) || packedPlus4 < 4)
            return 0;
        packed = packedPlus4 - 4;
    }
    // A caller's buffer limits the bytes to size; a new buffer is planned for size bytes whatever
    // length the block gives.
    if (size != 0 && (*buffer == nullptr || size < unpacked))
        unpacked = size;
    if (packed == 0 || unpacked == 0)
        return 0;
    const int at = Tell();
    const int fileSize = Size();
    // Checked before allocating, so a false packed length cannot ask for more memory than the file
    // has bytes left.
    if (at < 0 || fileSize < at || packed > static_cast<std::uint32_t>(fileSize - at))
        return 0;
    // Nothing can deliver more than its packed bytes allow.
    unpacked = static_cast<std::uint32_t>(
        std::min(static_cast<std::uint64_t>(unpacked), RKMostUnpacked(method, packed)));

    const bool allocated = *buffer == nullptr;
    auto* out = static_cast<std::uint8_t*>(allocated ? RKAlloc(unpacked, kRKAllocZeroFill) : *buffer);
    auto* in = static_cast<std::uint8_t*>(RKAlloc(packed, 0));
    std::uint32_t delivered = 0;
    if (out != nullptr && in != nullptr && Read(in, packed) == packed) {
        if (method == kRKPackStored) {
            delivered = std::min(unpacked, packed);
            std::memcpy(out, in, delivered);
        } else {
            delivered = RKLZDecompress(in, packed, out, unpacked);
        }
    }
    RKFree(in);
    if (delivered == 0) {
        if (allocated)
            RKFree(out);
        return 0;
    }
    // Stored only on success, so a failed read leaves the caller's null pointer null.
    if (allocated)
        *buffer = out;
    return delivered;
}

// With 17 packed LZ bytes there are 136 bits, room for 8 matches of 17 bits, so at most 8 * 66 =
// 528 bytes.
std::uint64_t RKMostUnpacked(int method, std::uint32_t packed)
{
    if (method == kRKPackStored)
        return packed;
    if (method != kRKPackLZ)
        return 0;
    constexpr std::uint64_t kMatchBits = 2 * 8 + 1;
    return static_cast<std::uint64_t>(packed) * 8 * kRKLZMaxMatch / kMatchBits;
}

bool RKDeleteFile(const char* name)
{
    return name != nullptr && *name != '\0' && plat::DeleteFile(name);
}
