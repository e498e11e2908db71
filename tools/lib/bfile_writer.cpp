/*
 * Gathers little-endian fields in memory and writes them to disk as nested blocks. ByteWriter's
 * calls return the writer itself, so fields chain; its bytes then go to BlockFileWriter, which
 * hands each step to RKBFile and keeps one flag, m_ok, beside the count of open blocks. Open must
 * come first because it sets the flag; once a step fails, the later ones are skipped until Close
 * reports it. CompressedBlockBytes builds a compressed block in memory instead, so its size is
 * known before a file is written.
 */
#include "tools/lib/bfile_writer.h"

#include "platform/path.h"
#include "rigkit/lz.h"

#include <cstring>
#include <limits>

namespace writers {

ByteWriter& ByteWriter::U8(std::uint8_t v)
{
    m_data.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::U16(std::uint16_t v)
{
    m_data.push_back(static_cast<std::uint8_t>(v));
    m_data.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

ByteWriter& ByteWriter::U32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::Bytes(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (size > 0)
        m_data.insert(m_data.end(), p, p + size);
    return *this;
}

ByteWriter& ByteWriter::CString(std::string_view text)
{
    Bytes(text.data(), text.size());
    return U8(0);
}

ByteWriter& ByteWriter::Field(std::string_view text, std::size_t width)
{
    // A width of 0 must leave here, since width - 1 would wrap around. Otherwise at least one zero
    // follows the text: "abcdef" in width 4 gives a, b, c, 0.
    if (width == 0)
        return *this;
    const std::size_t n = std::min(text.size(), width - 1);
    Bytes(text.data(), n);
    m_data.insert(m_data.end(), width - n, 0);
    return *this;
}

bool BlockFileWriter::Open(const std::string& hostPath)
{
    m_depth = 0;
    const std::string path = plat::ToDosPath(hostPath);
    m_ok = !path.empty() && m_file.Open(path.c_str(), "wb");
    return m_ok;
}

bool BlockFileWriter::Begin(const char* tag)
{
    m_ok = m_ok && m_file.BeginBlock(tag);
    if (m_ok)
        ++m_depth;
    return m_ok;
}

bool BlockFileWriter::End()
{
    m_ok = m_ok && m_depth > 0 && m_file.EndBlock();
    if (m_ok)
        --m_depth;
    return m_ok;
}

bool BlockFileWriter::Write(const void* data, std::size_t size)
{
    m_ok = m_ok && size <= std::numeric_limits<std::uint32_t>::max()
        && (size == 0 || m_file.Write(data, static_cast<std::uint32_t>(size)) == size);
    return m_ok;
}

bool BlockFileWriter::Leaf(const char* tag, const void* data, std::size_t size)
{
    return Begin(tag) && Write(data, size) && End();
}

bool BlockFileWriter::Compressed(const void* data, std::size_t size, int method)
{
    if (!m_ok || size > std::numeric_limits<std::uint32_t>::max()) {
        m_ok = false;
        return false;
    }
    // An empty input may come with a null pointer, so the address of a real byte is passed in its
    // place.
    static const std::uint8_t kNothing = 0;
    const void* from = size == 0 ? &kNothing : data;
    const int before = m_file.Tell();
    const std::uint32_t packed = m_file.WriteCompressed(from, static_cast<std::uint32_t>(size), method);
    // An empty block answers 0 too; it is good when its 9 bytes went out.
    m_ok = size == 0 ? m_file.Tell() == before + 9 : packed != 0;
    return m_ok;
}

bool BlockFileWriter::Close()
{
    // The file is closed even after a failure, and the reset flag keeps later calls from writing
    // until the next Open.
    const bool balanced = m_depth == 0;
    const bool closed = m_file.Close() == 0;
    const bool ok = m_ok && balanced && closed;
    m_ok = false;
    m_depth = 0;
    return ok;
}

std::vector<std::uint8_t> CompressedBlockBytes(const void* data, std::size_t size, int method)
{
    ByteWriter out;
    const auto n = static_cast<std::uint32_t>(size);
    std::vector<std::uint8_t> packed;
    if (method == kRKPackLZ && n > 0) {
        packed.resize(static_cast<std::size_t>(RKLZMaxPacked(n)));
        packed.resize(RKLZCompress(packed.data(), data, n));
    } else if (n > 0) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        packed.assign(p, p + n);
    }
    out.U8(static_cast<std::uint8_t>(method | kRKPackNewForm));
    // The first length also counts the 4 bytes of the unpacked size behind it: 10 packed bytes
    // give 14.
    out.U32(static_cast<std::uint32_t>(packed.size()) + 4).U32(n).Bytes(packed);
    return out.Data();
}

} // namespace writers
