// Text tables from arbitrary bytes, with and without escape processing; every
// id around the table's range is looked up and read to its end.

#include "rigkit/names.h"
#include "rigkit/text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kBase = 1000;

void LoadAndRead(const unsigned char* data, std::uint32_t size, const char* path, std::uint32_t flags)
{
    RKText* text = RKText::LoadBytes(kBase, path, data, size, flags);
    if (text == nullptr)
        return;
    const std::uint32_t count = RKText::Count(kBase);
    volatile std::size_t total = 0;
    for (std::uint32_t id = kBase - 2; id < kBase + count + 2; ++id) {
        if (const char* s = RKText::GetString(id))
            total = total + std::strlen(s);
    }
    (void)total;
    text->Delete();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size > kRKTextFileMax)
        return 0;
    static const bool ready = RKNameTable::Init(10, 256, 16);
    (void)ready;
    const auto n = static_cast<std::uint32_t>(size);
    LoadAndRead(data, n, "C:\\fuzz\\escaped.rkt", 0);
    LoadAndRead(data, n, "C:\\fuzz\\plain.rkt", kRKTextNoEscapes);

    // The reader in place on a block of exactly the input's size.
    std::vector<char> block(data, data + size);
    const std::uint32_t length = RKProcessText(block.data(), n, 0);
    if (length > n)
        __builtin_trap();
    return 0;
}
