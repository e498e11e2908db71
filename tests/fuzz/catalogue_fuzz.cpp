// Damaged game headers: the input read as the head of a game's table.dat,
// without a crash, an overread or an unterminated name.
#include "game/core/catalogue.h"
#include "rigkit/file.h"
#include "tests/fuzz/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("catalogue", "table.dat");
    scratch.Write(data, size);
    RKFile file;
    if (file.Open(scratch.Dos().c_str(), "rb")) {
        GameConfig record;
        if (ReadTableDatHeader(file, record)) {
            // Every name a header gives stays inside its field.
            if (!std::memchr(record.folder, 0, sizeof record.folder)
                || !std::memchr(record.LongName, 0, sizeof record.LongName)
                || !std::memchr(record.Dllname, 0, sizeof record.Dllname))
                std::abort();
        }
        file.Close();
    }
    return 0;
}
