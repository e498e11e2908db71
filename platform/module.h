#pragma once
// Loadable modules (the rules plug-in): load by path, look up an export,
// free. Names ending in ".dll" are the host's ".so" of the same name.

#include <string>
#include <string_view>

namespace plat {

struct Module__;
// Opaque module handle; null means no module.
using HMODULE = Module__*;

// Loads a module from an old-form path ("C:\game\gamelogic\Rules.dll") or a
// host path (one starting with "/"). A trailing ".dll" in any case becomes
// ".so". Answers null on failure; LastModuleError says why.
HMODULE LoadModule(std::string_view path);
// The address of an exported symbol, null when the module lacks it.
void* FindSymbol(HMODULE module, const char* name);
// Frees a module handle from LoadModule; false for null or when the host refuses.
bool FreeModule(HMODULE module);
// Text of the last failure of the calls above on this thread, for diagnostics.
std::string LastModuleError();

} // namespace plat
