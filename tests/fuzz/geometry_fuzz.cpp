// Damaged table geometry: the input read as the table block of table.dat and
// as a geometry.ini, without a crash or an overread. Counts beyond the
// tables' limits fail the read here instead of ending the run.
#include "game/core/geometry.h"
#include "rigkit/file.h"
#include "tests/fuzz/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::int32_t kBalls = 2;
constexpr std::uint32_t kTextures = 2;

void IgnoreOverflow()
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("geometry", "table.dat");
    SetTableOverflowHandlerForTest(IgnoreOverflow);
    scratch.Write(data, size);
    RKFile file;
    if (file.Open(scratch.Dos().c_str(), "rb")) {
        ReadTableGeometryBlock(file, kBalls, kTextures);
        file.Close();
    }
    ParseTableGeometryText(reinterpret_cast<const char*>(data), size, kBalls);
    return 0;
}
