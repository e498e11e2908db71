/*
 * Keeps at most one rules plug-in loaded. A name is checked, turned into a path and loaded, and
 * the handle kept in g_LogicDll serves the later symbol lookup and the freeing, so loading has to
 * come before CallConfigureLogic.
 */
#include "game/core/logicdll.h"

#include "game/core/catalogue.h"
#include "game/core/poolmatch.h"

#include <cstdio>
#include <type_traits>

plat::HMODULE g_LogicDll = nullptr;

namespace {

constexpr const char* kLogicFolder = "gamelogic";
constexpr const char* kLogicExtension = ".so";

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

bool IsValidLogicName(const char* name)
{
    if (!name || !*name)
        return false;
    std::size_t length = 0;
    for (const char* c = name; *c; ++c) {
        // The count includes the current character, so 23 pass and the 24th fails, leaving room
        // for the zero.
        if (!IsNameChar(*c) || ++length >= kLogicNameSize)
            return false;
    }
    return true;
}

bool LoadLogicDll(const char* name)
{
    // Comes before the name check, so a failed load leaves no plug-in rather than the previous
    // one.
    FreeLogicDll();
    // The name comes from the game's data: a separator, ".." or a drive in
    // it would load a library from anywhere.
    if (!IsValidLogicName(name))
        return false;
    char file[kLogicNameSize + 4];
    std::snprintf(file, sizeof file, "%s%s", name, kLogicExtension);
    char path[kGamePathSize];
    LocateFile(path, sizeof path, file, kLogicFolder);
    if (!path[0])
        return false;
    g_LogicDll = plat::LoadModule(path);
    return g_LogicDll != nullptr;
}

bool CallConfigureLogic(PoolMatch* match)
{
    if (!g_LogicDll)
        return false;
    void* symbol = plat::FindSymbol(g_LogicDll, kConfigureLogicName);
    if (!symbol)
        return false;
    reinterpret_cast<ConfigureLogicFn>(symbol)(match);
    return true;
}

void FreeLogicDll()
{
    if (!g_LogicDll)
        return;
    plat::FreeModule(g_LogicDll);
    g_LogicDll = nullptr;
}
