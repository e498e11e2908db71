/*
 * Passes clipboard data through a temporary file, so that callers can use the ordinary block-file
 * operations on it. Reading fills the file from the clipboard before opening it; writing leaves it
 * to Close to read the file back and hand it over. A non-empty m_tempPath marks a transfer in
 * progress.
 */
#include "rigkit/clipboard.h"

#include "platform/clipboard.h"
#include "rigkit/rkstring.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsTextFormat(const char* format)
{
    return RKStrICmp(format, "Text") == 0;
}

bool WriteTempFile(const char* path, const void* data, std::uint32_t size)
{
    RKFile file;
    if (!file.Open(path, "wb"))
        return false;
    const bool written = file.Write(data, size) == size;
    // Close comes first in the test so that the file is closed even after a short write.
    return file.Close() == 0 && written;
}

bool ReadTempFile(const char* path, std::vector<std::uint8_t>& out)
{
    RKFile file;
    if (!file.Open(path, "rb"))
        return false;
    const int size = file.Size();
    if (size < 0) {
        file.Close();
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    const std::uint32_t got = file.Read(out.data(), static_cast<std::uint32_t>(size));
    file.Close();
    return got == static_cast<std::uint32_t>(size);
}

// A private format's block: a u32 byte count, then the bytes.
std::vector<std::uint8_t> MakeBlock(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> block(4 + bytes.size());
    const auto n = static_cast<std::uint32_t>(bytes.size());
    // The count is stored low byte first on any machine: 300 bytes give 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    std::memcpy(block.data() + 4, bytes.data(), bytes.size());
    return block;
}

// The bytes of a block, when its count agrees with its size.
bool OpenBlock(const std::vector<std::uint8_t>& block, const std::uint8_t** bytes, std::uint32_t* count)
{
    if (block.size() < 4)
        return false;
    const std::uint32_t n = static_cast<std::uint32_t>(block[0]) | (static_cast<std::uint32_t>(block[1]) << 8)
        | (static_cast<std::uint32_t>(block[2]) << 16) | (static_cast<std::uint32_t>(block[3]) << 24);
    // The size test above keeps this subtraction from wrapping round. A smaller count is accepted
    // and the bytes beyond it are ignored.
    if (n > block.size() - 4)
        return false;
    *bytes = block.data() + 4;
    *count = n;
    return true;
}

} // namespace

RKClipboard::RKClipboard() = default;

RKClipboard::~RKClipboard()
{
    Close();
}

void RKClipboard::DropTempFile()
{
    if (m_tempPath[0] != '\0')
        RKDeleteFile(m_tempPath);
    m_tempPath[0] = '\0';
}

bool RKClipboard::Open(const char* format, const char* mode)
{
    if (mode == nullptr || format == nullptr || *format == '\0' || IsOpen() || m_tempPath[0] != '\0')
        return false;
    // A fresh private file each time, never a name another user could
    // predict and plant.
    const std::string path = plat::CreateClipboardFile();
    if (path.empty() || path.size() >= sizeof m_tempPath)
        return false;
    std::memcpy(m_tempPath, path.c_str(), path.size() + 1);
    // Any "r" makes this a reading mode, "r+" included, so Close then leaves the clipboard alone.
    m_writeMode = RKStrIChr(mode, 'r') == nullptr;
    RKStrCopyBounded(m_format, sizeof m_format, format);

    if (!m_writeMode) {
        bool ok = false;
        if (IsTextFormat(m_format)) {
            // The extra byte is the terminating zero, which becomes part of the file.
            if (auto text = plat::GetClipboardText())
                ok = WriteTempFile(m_tempPath, text->c_str(), static_cast<std::uint32_t>(text->size() + 1));
        } else if (auto block = plat::GetClipboardData(m_format)) {
            const std::uint8_t* bytes = nullptr;
            std::uint32_t count = 0;
            ok = OpenBlock(*block, &bytes, &count) && WriteTempFile(m_tempPath, bytes, count);
        }
        if (!ok) {
            DropTempFile();
            return false;
        }
    }
    if (!RKFile::Open(m_tempPath, mode)) {
        // Clearing the path lets Open be tried again and keeps a later Close from publishing
        // anything.
        DropTempFile();
        return false;
    }
    return true;
}

int RKClipboard::Close()
{
    // The file must be closed before it is read back, or buffered data could be missing. Calling
    // Close twice is harmless: the empty path ends the second call here.
    int result = RKBFile::Close();
    if (m_tempPath[0] == '\0')
        return result;
    if (m_writeMode) {
        std::vector<std::uint8_t> bytes;
        if (!ReadTempFile(m_tempPath, bytes)) {
            result = -1;
        } else if (IsTextFormat(m_format)) {
            if (!plat::SetClipboardText(std::string(bytes.begin(), bytes.end())))
                result = -1;
        } else {
            plat::SetClipboardData(m_format, MakeBlock(bytes));
        }
    }
    DropTempFile();
    m_writeMode = false;
    m_format[0] = '\0';
    return result;
}
