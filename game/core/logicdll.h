#pragma once
// Finding, binding and freeing the current game's rules plug-in: the file
// <name>.so in the folder "gamelogic" (the program's folder first, then the
// CD), whose one export ConfigureLogic is called with the match record.

#include "platform/module.h"

#include <cstddef>

struct PoolMatch;

// The loaded plug-in, null when none.
extern plat::HMODULE g_LogicDll;

// Room of a plug-in name, its zero included.
inline constexpr std::size_t kLogicNameSize = 24;

// Whether name may name a plug-in: 1..23 letters, digits and '_' only, so it
// can never reach outside the "gamelogic" folder.
bool IsValidLogicName(const char* name);

// Loads the plug-in called name (any plug-in still loaded is freed first);
// false when the name is not valid or the file is missing or not loadable.
bool LoadLogicDll(const char* name);
// Calls the loaded plug-in's ConfigureLogic with the record; false when no
// plug-in is loaded or it lacks the export.
bool CallConfigureLogic(PoolMatch* match);
// Frees the plug-in when one is loaded and clears g_LogicDll.
void FreeLogicDll();
