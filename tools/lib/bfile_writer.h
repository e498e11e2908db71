#pragma once
// Block files for the data tools: nested blocks with patched lengths and
// compressed blocks, written through the program's own RKBFile and LZ code
// so that what the tools write is exactly what the program reads.

#include "rigkit/bfile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace writers {

// Little-endian fields gathered into a byte run, for block payloads.
class ByteWriter {
public:
    ByteWriter& U8(std::uint8_t v);
    ByteWriter& U16(std::uint16_t v);
    ByteWriter& U32(std::uint32_t v);
    ByteWriter& I16(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
    ByteWriter& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    ByteWriter& Bytes(const void* data, std::size_t size);
    ByteWriter& Bytes(const std::vector<std::uint8_t>& data) { return Bytes(data.data(), data.size()); }
    // The text and its zero.
    ByteWriter& CString(std::string_view text);
    // A fixed field of width bytes: the text cut to width - 1, zero-filled.
    ByteWriter& Field(std::string_view text, std::size_t width);

    const std::vector<std::uint8_t>& Data() const { return m_data; }
    std::size_t Size() const { return m_data.size(); }

private:
    std::vector<std::uint8_t> m_data;
};

// Writes one block file. Every call after a failure fails too, so a tool
// checks the answer of Close only.
class BlockFileWriter {
public:
    BlockFileWriter() = default;
    // Abandons an unfinished file: open blocks are ended and it is closed.
    ~BlockFileWriter() = default;

    // Creates or truncates the file at a host path.
    bool Open(const std::string& hostPath);
    // Opens a block inside the current one (at most two levels).
    bool Begin(const char* tag);
    bool End();
    bool Write(const void* data, std::size_t size);
    bool Write(const std::vector<std::uint8_t>& data) { return Write(data.data(), data.size()); }
    bool Write(const ByteWriter& fields) { return Write(fields.Data()); }
    // A block holding data only.
    bool Leaf(const char* tag, const void* data, std::size_t size);
    bool Leaf(const char* tag, const std::vector<std::uint8_t>& data)
    {
        return Leaf(tag, data.data(), data.size());
    }
    bool Leaf(const char* tag, const ByteWriter& fields) { return Leaf(tag, fields.Data()); }
    // A compressed block at the current position (kRKPackStored or kRKPackLZ).
    bool Compressed(const void* data, std::size_t size, int method);
    bool Compressed(const std::vector<std::uint8_t>& data, int method)
    {
        return Compressed(data.data(), data.size(), method);
    }
    // Ends the file; false when anything failed or a block was left open.
    bool Close();

    bool Ok() const { return m_ok; }
    std::uint32_t Depth() const { return m_depth; }

private:
    RKBFile m_file;
    bool m_ok = false;
    std::uint32_t m_depth = 0;
};

// The bytes of a compressed block for data, built in memory (the form the
// program reads with RKBFile::ReadCompressed).
std::vector<std::uint8_t> CompressedBlockBytes(const void* data, std::size_t size, int method);

} // namespace writers
