// Mounts the input as a volume, then looks up, opens, reads and seeks its
// members (the names its own member fields hold, and a few fixed ones).

#include "rigkit/file.h"
#include "rigkit/volume.h"
#include "tests/fuzz/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::uint32_t U32At(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    if (at + 4 > size) {
        return 0;
    }
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8)
        | (static_cast<std::uint32_t>(data[at + 2]) << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

// The texts at the offsets the directory names, cut at a zero, up to 30
// bytes (longer than any name field, so over-long names are tried too).
std::vector<std::string> NamesFromInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> names;
    if (size < kRKVolumeHeaderSize) {
        return names;
    }
    const std::uint32_t count = data[11] | (data[12] << 8);
    for (std::uint32_t i = 0; i < count && i < 16; ++i) {
        const std::size_t entry = kRKVolumeHeaderSize + static_cast<std::size_t>(i) * kRKVolumeEntrySize;
        const std::uint32_t offset = U32At(data, size, entry + 4);
        std::string name;
        for (std::size_t at = offset; at < size && name.size() < 30 && data[at] != 0; ++at) {
            name.push_back(static_cast<char>(data[at]));
        }
        // Names are looked up as loose files first; those that would reach
        // beyond the current folder are left out.
        if (!name.empty() && name.find_first_of("\\/:") == std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

void Exercise(RKFile& file)
{
    const int size = file.Size();
    std::uint8_t buffer[64];
    int total = 0;
    while (std::uint32_t n = file.Read(buffer, sizeof buffer)) {
        total += static_cast<int>(n);
        if (total > size) {
            __builtin_trap(); // a member read past its end
        }
    }
    file.Seek(size / 2, 0);
    file.Read(buffer, 7);
    file.Seek(-3, 1);
    file.Seek(0, 2);
    file.Seek(-5, 2);
    file.Seek(1 << 30, 0);
    file.Seek(-(1 << 30), 1);
    file.Tell();
    file.Seek(0, 0);
    char text[32];
    file.ReadString(text, sizeof text);
    file.Write(buffer, 4);
    file.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("volume", "input.rkv");
    scratch.Write(data, size);

    std::vector<std::string> names = NamesFromInput(data, size);
    names.insert(names.end(),
        {"go.wav", "A.B", "sub\\member.bin", std::string(23, 'q'), std::string(24, 'q'), "C:x|y.txt"});

    RKVolume::Mount(scratch.Dos().c_str(), 7);
    for (const std::string& name : names) {
        RKFile file;
        if (file.Open(name.c_str(), "rb")) {
            Exercise(file);
        }
        char path[kRKPathMax];
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        if (RKFindFile(name.c_str(), path, &offset, &length) && scratch.Dos() == path
            && (offset > size || length > size - offset)) {
            __builtin_trap(); // a member outside the file
        }
        RKFileExists(name.c_str(), false);
    }
    RKUnmountAllVolumes();

    // The same, through a volume "|" member name on the unmounted file.
    if (!names.empty()) {
        const std::string piped = scratch.Dos() + "|" + names.front();
        RKFile file;
        if (file.Open(piped.c_str(), "rb")) {
            Exercise(file);
        }
    }
    if (g_RKVolumes != nullptr) {
        __builtin_trap(); // the temporary mount stayed
    }
    return 0;
}
