/*
 * Wraps dlopen, dlsym and dlclose behind an old-style module interface. LoadModule yields either a
 * host library handle or the built-in sound layer's own handle, and FindSymbol and FreeModule
 * check for the latter first, so it never reaches dlsym or dlclose. These three calls leave their
 * outcome in one per-thread string, emptied on success, which LastModuleError copies out.
 */
#include "platform/module.h"

#include "platform/charset.h"
#include "platform/path.h"
#include "platform/sound.h"

#include <dlfcn.h>

namespace plat {

namespace {

thread_local std::string g_lastError;

void SetErrorFromHost(const char* fallback)
{
    const char* text = dlerror();
    g_lastError = text != nullptr ? text : fallback;
}

bool EndsWithDll(std::string_view name)
{
    constexpr std::string_view kDll = ".dll";
    if (name.size() < kDll.size())
        return false;
    return EqualNoCase(name.substr(name.size() - kDll.size()), kDll);
}

} // namespace

HMODULE LoadModule(std::string_view path)
{
    if (path.empty()) {
        g_lastError = "empty module path";
        return nullptr;
    }
    // The sound output is built in: its module name answers the layer itself.
    if (EqualNoCase(path, "DSOUND.DLL")) {
        g_lastError.clear();
        return static_cast<HMODULE>(const_cast<void*>(BuiltInSoundModule()));
    }
    std::string name(path);
    // The suffix changes before the path is mapped, so the search on disk looks for "Rules.so"
    // when given "Rules.dll".
    if (EndsWithDll(name))
        name.replace(name.size() - 4, 4, ".so");
    std::string host = name.front() == '/' ? name : ToHostPath(name);
    if (host.empty()) {
        g_lastError = "cannot map module path: " + name;
        return nullptr;
    }
    // dlopen searches the library path for a bare name; a plug-in is always
    // meant to be the file named, so make the path explicit.
    if (host.find('/') == std::string::npos)
        host = "./" + host;
    // Drops any older error text, so a failure below reports its own cause.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // module's symbols out of libraries loaded afterwards.
    void* handle = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetErrorFromHost("cannot load module");
        return nullptr;
    }
    g_lastError.clear();
    return static_cast<HMODULE>(handle);
}

void* FindSymbol(HMODULE module, const char* name)
{
    if (module == nullptr || name == nullptr) {
        g_lastError = "no module or no symbol name";
        return nullptr;
    }
    if (IsBuiltInSoundModule(module)) {
        void* builtIn = BuiltInSoundSymbol(name);
        g_lastError = builtIn != nullptr ? "" : "symbol not found";
        return builtIn;
    }
    dlerror();
    void* symbol = dlsym(module, name);
    if (symbol == nullptr) {
        SetErrorFromHost("symbol not found");
        return nullptr;
    }
    g_lastError.clear();
    return symbol;
}

bool FreeModule(HMODULE module)
{
    if (module == nullptr) {
        g_lastError = "no module";
        return false;
    }
    // No dlopen handle stands behind the built-in layer, so there is nothing to close.
    if (IsBuiltInSoundModule(module)) {
        g_lastError.clear();
        return true;
    }
    dlerror();
    if (dlclose(module) != 0) {
        SetErrorFromHost("cannot free module");
        return false;
    }
    g_lastError.clear();
    return true;
}

std::string LastModuleError()
{
    return g_lastError;
}

} // namespace plat
