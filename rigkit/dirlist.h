#pragma once
// Directory listings through the name registry (RKNameTable::ListDirectory
// and RKNameTable::ClearDirectory): the names of a folder's entries, folders
// written "<name>", kept under the name type kRKNamesDirectory.

#include "rigkit/names.h"

#include <cstdint>

// ListDirectory flags.
inline constexpr std::uint32_t kRKListFolders = 0x01; // "<..>" (off a drive root) and "<sub>" first
inline constexpr std::uint32_t kRKListSortByName = 0x10;
inline constexpr std::uint32_t kRKListSortByExtension = 0x20; // extensions first, then names

// The standing listing (null when none); its names belong to the registry.
extern const char** g_RKDirectoryNames;
