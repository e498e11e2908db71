// Damaged INI files: every read of sections, keys and values, and a write
// that must keep the other lines, without a crash or an overread.
#include "platform/inifile.h"
#include "tests/fuzz/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> List(const std::vector<char>& block)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < block.size() && block[i]) {
        std::string s(&block[i]);
        i += s.size() + 1;
        out.push_back(s);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzzsupport::Scratch scratch("ini", "f.ini");
    scratch.Write(data, size);
    const std::string& file = scratch.Dos();
    std::vector<char> sections(512);
    plat::GetPrivateProfileString(
        nullptr, nullptr, "", sections.data(), static_cast<plat::DWORD>(sections.size()), file.c_str());
    for (const std::string& section : List(sections)) {
        std::vector<char> keys(512);
        plat::GetPrivateProfileString(
            section.c_str(), nullptr, "", keys.data(), static_cast<plat::DWORD>(keys.size()), file.c_str());
        for (const std::string& key : List(keys)) {
            char value[16];
            plat::GetPrivateProfileString(
                section.c_str(), key.c_str(), "d", value, sizeof value, file.c_str());
            plat::GetPrivateProfileInt(section.c_str(), key.c_str(), 0, file.c_str());
        }
    }
    plat::WritePrivateProfileString("Fuzz", "Key", "Value", file.c_str());
    char back[8];
    plat::GetPrivateProfileString("Fuzz", "Key", "", back, sizeof back, file.c_str());
    if (std::string(back) != "Value")
        std::abort(); // a write that does not read back lost data
    return 0;
}
