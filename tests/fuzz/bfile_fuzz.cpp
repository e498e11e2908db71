// Walks the input as a block file: searches by several tag paths and
// occurrences, goes in and out of blocks, and reads compressed blocks into
// bounded buffers, checking that nothing lands past them.

#include "rigkit/bfile.h"
#include "rigkit/memory.h"
#include "tests/fuzz/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kBufferSize = 256;
constexpr std::size_t kGuard = 16;
constexpr std::uint8_t kGuardByte = 0xA5;

void ReadPacked(RKBFile& f)
{
    // Into the caller's buffer: never past the size given.
    std::uint8_t buffer[kBufferSize + kGuard];
    for (std::uint8_t& b : buffer)
        b = kGuardByte;
    void* into = buffer;
    const std::uint32_t got = f.ReadCompressed(&into, kBufferSize, true);
    if (got > kBufferSize || into != buffer)
        std::abort();
    for (std::size_t i = kBufferSize; i < sizeof buffer; ++i) {
        if (buffer[i] != kGuardByte)
            std::abort();
    }
    // Into a buffer of its own, cut to a bound.
    void* own = nullptr;
    const std::uint32_t n = f.ReadCompressed(&own, 4096, false);
    if ((n == 0) != (own == nullptr) || n > 4096)
        std::abort();
    if (own != nullptr) {
        volatile std::uint8_t sink = static_cast<std::uint8_t*>(own)[n - 1];
        (void)sink;
    }
    RKFree(own);
}

// Tags the input itself names, so the walk finds real blocks.
std::string TagAt(const std::uint8_t* data, std::size_t size, std::size_t at, const char* fallback)
{
    if (at + 4 > size)
        return fallback;
    std::string tag(reinterpret_cast<const char*>(data + at), 4);
    return tag.find('\0') == std::string::npos ? tag : std::string(fallback);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("bfile", "input.bin");
    scratch.Write(data, size);
    const std::string outer = TagAt(data, size, 0, "ITF:");
    const std::string inner = TagAt(data, size, 8, "INF:");
    const std::string paths[] = {outer, outer + inner, "ITF:", "ITF:INF:", "PIC:", "DAT:DAT:"};
    const int occurrences[] = {1, 2, 0, 0, 1, 3, -1, 2, 0};

    RKBFile f;
    if (!f.Open(scratch.Dos().c_str(), "rb"))
        return 0;
    for (const std::string& path : paths) {
        for (int n : occurrences) {
            if (f.FindBlock(path.c_str(), n)) {
                if (f.Tell() < 0 || f.Tell() > f.Size())
                    std::abort();
                ReadPacked(f);
            }
        }
    }
    // From the start again, as a plain run of compressed blocks.
    f.Seek(0, 0);
    for (int i = 0; i < 4; ++i)
        ReadPacked(f);
    // Leaving blocks that were only read answers false.
    if (f.EndBlock())
        std::abort();
    f.Close();
    return 0;
}
