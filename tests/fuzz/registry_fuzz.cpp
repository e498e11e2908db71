// A damaged per-user settings store: loading, reading every value of a few
// keys and writing one back, without a crash or an overread.
#include "platform/settings.h"
#include "tests/fuzz/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The per-user folder of this run holds the store file.
const fuzzsupport::Scratch& Store()
{
    static const fuzzsupport::Scratch scratch("registry", "registry.txt");
    static const bool pointed = setenv("CLACKTON_CONFIG_DIR", scratch.Folder().string().c_str(), 1) == 0;
    (void)pointed;
    return scratch;
}

void ReadAll(plat::HKEY root, const char* path)
{
    plat::HKEY key{};
    if (plat::RegOpenKeyEx(root, path, &key) != plat::ERROR_SUCCESS)
        return;
    for (plat::DWORD i = 0; i < 64; ++i) {
        char name[64];
        plat::DWORD nameSize = sizeof name;
        plat::DWORD type = 0;
        if (plat::RegEnumValue(key, i, name, &nameSize, &type) != plat::ERROR_SUCCESS)
            break;
        char data[32];
        plat::DWORD size = sizeof data;
        plat::RegQueryValueEx(key, name, &type, data, &size);
    }
    plat::RegCloseKey(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Store().Write(data, size);
    plat::ResetSettingsStore();
    ReadAll(plat::HKEY_CURRENT_USER, "Software");
    ReadAll(plat::HKEY_CURRENT_USER, "Software\\Quenbury\\Zestra Clackton\\Prefs");
    plat::HKEY key{};
    if (plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software\\Fuzz", &key) == plat::ERROR_SUCCESS) {
        plat::DWORD v = 7;
        plat::RegSetValueEx(key, "Seven", plat::REG_DWORD, &v, sizeof v);
        plat::RegCloseKey(key);
    }
    return 0;
}
