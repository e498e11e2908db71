#include "rigkit/memory.h"

#include <cstdlib>

void* RKAlloc(std::uint32_t size, std::uint32_t flags)
{
    // A zero-byte request still gets a distinct block, so a null answer
    // always means failure.
    const std::size_t bytes = size == 0 ? 1 : size;
    if ((flags & kRKAllocZeroFill) != 0) {
        return std::calloc(1, bytes);
    }
    return std::malloc(bytes);
}

void RKFree(void* block)
{
    std::free(block);
}
