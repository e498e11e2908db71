#pragma once
// Block files: a sequence of tagged blocks (4-byte tag, u32 length, data),
// where bit 31 of the length marks data that is itself a sequence of blocks.
// Two levels of nesting. Read by tag path ("ITF:" or "ITF:INF:"), written
// with lengths patched when a block ends. Also the compressed blocks that
// store a run of bytes as they are or LZ-packed.

#include "rigkit/byteorder.h"
#include "rigkit/file.h"

#include <cstdint>

// Bit 31 of a block length: the data is a sequence of blocks.
inline constexpr std::uint32_t kRKBlockHoldsBlocks = 0x80000000u;
inline constexpr std::uint32_t kRKBlockMaxDepth = 2;

// Methods of a compressed block; written with bit 7 set (the old form
// without it carries no unpacked length).
inline constexpr int kRKPackStored = 0;
inline constexpr int kRKPackLZ = 3;
inline constexpr std::uint8_t kRKPackNewForm = 0x80;

class RKBFile : public RKFile {
public:
    RKBFile();
    // Ends every open block and closes the file.
    ~RKBFile() override;

    // Ends every open block, closes the file and clears the block state; the
    // platform close result, or -1 when nothing was open.
    int Close();

    // Finds occurrence n (from 1, in file order) of the block named by
    // tagPath (4 or 8 characters); n 0 finds the next one after the block
    // found last. On success the file stands at the block's data. A file
    // that is no block file, a length beyond its container or the file, or
    // nesting deeper than two fail the search and leave the reader where it
    // was.
    bool FindBlock(const char* tagPath, int n) override;
    // Writes the header of a new block (tag of exactly 4 characters) at the
    // file position; at most two blocks are open at once.
    bool BeginBlock(const char* tag) override;
    // Patches the length of the innermost open block. With no block open,
    // clears the read state and answers false.
    bool EndBlock() override;

    // The data length of the block found last.
    std::uint32_t BlockLength() const { return m_read.length; }

    // Writes size bytes as a compressed block with method kRKPackStored or
    // kRKPackLZ; answers the packed length (0 on failure and for an empty
    // block).
    std::uint32_t WriteCompressed(const void* data, std::uint32_t size, int method);
    // Reads the compressed block at the file position. With *buffer set, at
    // most size bytes go into it (size 0 refuses); with *buffer null the
    // block is read into a new RKAlloc buffer (cut to size when size is not
    // 0) stored in *buffer, which the caller frees. oldForm accepts blocks
    // without an unpacked length (that length is then size). Answers the
    // bytes delivered; 0 on failure (an allocated buffer is freed then). A
    // method not known here is not consumed.
    std::uint32_t ReadCompressed(void** buffer, std::uint32_t size, bool oldForm);

private:
    // Where a search stands; a failed search puts back the copy it took.
    struct ReadState {
        // 0 = top level of the file, 1 or 2 inside blocks.
        std::uint32_t level = 0;
        // The occurrence found last (0 after a search for "the next").
        std::uint32_t occurrence = 0;
        // Where the file (level 0) and the entered blocks end; bit 31 when
        // that container holds blocks. 0 at level 0 until the first search.
        std::uint32_t ends[kRKBlockMaxDepth + 1] = {};
        // Where the walk stands: after a find, the found block's data.
        std::uint32_t position = 0;
        std::uint32_t length = 0;
        // The tags of the blocks entered at levels 1 and 2.
        char tagPath[12] = {};
    };

    void ClearReadState() { m_read = ReadState{}; }
    bool ReadU32(std::uint32_t* value);
    bool WriteU32(std::uint32_t value);
    // Walks to the next block whose tags equal tagPath; false at the end of
    // the file or on a malformed header.
    bool WalkToNext(const char* tagPath, std::uint32_t pathLength);

    // Blocks opened by BeginBlock and not yet ended.
    std::uint32_t m_writeDepth = 0;
    // Where the open blocks start; bit 31 marks one that received a child.
    std::uint32_t m_starts[kRKBlockMaxDepth] = {};
    ReadState m_read;
};

// Little-endian fields read one by one off a file's position, for the
// readers of block payloads; a short read gives zeros and clears ok.
struct RKFieldReader {
    RKFile& file;
    bool ok = true;

    bool Bytes(void* out, std::uint32_t size)
    {
        if (ok && file.Read(out, size) != size)
            ok = false;
        return ok;
    }
    std::uint16_t U16()
    {
        std::uint8_t b[2] = {};
        Bytes(b, 2);
        return RKLoadU16(b);
    }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32()
    {
        std::uint8_t b[4] = {};
        Bytes(b, 4);
        return RKLoadU32(b);
    }
    void Skip(int bytes) { file.Seek(bytes, 1); }
};

// The most bytes a compressed block of packed bytes can unpack to. Stored
// bytes come as they are; in an LZ stream nothing expands more than a match,
// two code bytes and a flag bit (17 bits) for at most 66 bytes. 0 for a
// method without packing.
std::uint64_t RKMostUnpacked(int method, std::uint32_t packed);

// Deletes a file on disk (old-form path).
bool RKDeleteFile(const char* name);
