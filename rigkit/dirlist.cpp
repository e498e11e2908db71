/*
 * Gathers the names of a folder's entries in the name registry, then takes a null-terminated array
 * of them from it and, when asked, sorts that array in place. One listing can stand at a time:
 * while g_RKDirectoryNames is set, ListDirectory answers null, so callers must call ClearDirectory
 * before asking for the next.
 */
#include "rigkit/dirlist.h"

#include "platform/file.h"
#include "rigkit/memory.h"
#include "rigkit/rkstring.h"

#include <algorithm>
#include <cstring>
#include <string>

const char** g_RKDirectoryNames = nullptr;

namespace {

// A drive letter and a colon, with or without a backslash: nothing to climb.
bool IsDriveRoot(const char* folder)
{
    if (folder == nullptr || folder[0] == '\0' || folder[1] != ':')
        return false;
    const char c = folder[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return false;
    return folder[2] == '\0' || (folder[2] == '\\' && folder[3] == '\0');
}

bool IsFolderEntry(const char* name)
{
    // '<' cannot appear in a Windows file name, so no file entry is taken for a folder.
    return name[0] == '<';
}

// Folder entries before file entries; within a kind by extension (none
// first) when asked, then by the whole name.
bool OrdersBefore(const char* a, const char* b, std::uint32_t flags)
{
    const bool folderA = IsFolderEntry(a);
    const bool folderB = IsFolderEntry(b);
    if (folderA != folderB)
        return folderA;
    if ((flags & kRKListSortByExtension) != 0) {
        const char* extA = std::strrchr(a, '.');
        const char* extB = std::strrchr(b, '.');
        // With two missing extensions both pointers are null and the whole names decide; with one
        // missing, "README" goes before "a.txt".
        if (extA == nullptr || extB == nullptr) {
            if (extA != extB)
                return extA == nullptr;
        } else if (const int c = RKStrICmp(extA, extB); c != 0) {
            return c < 0;
        }
    }
    return RKStrICmp(a, b) < 0;
}

} // namespace

const char** RKNameTable::ListDirectory(const char* folder, const char* pattern, std::uint32_t flags)
{
    if (g_RKDirectoryNames != nullptr)
        return nullptr;
    Clear(kRKNamesDirectory);

    std::string base = folder != nullptr ? folder : "";
    // "C:" becomes "C:\", the root; an empty folder gets no backslash, which would turn a relative
    // search into one of the root.
    if (!base.empty() && base.back() != '\\')
        base += '\\';

    if ((flags & kRKListFolders) != 0) {
        if (!IsDriveRoot(folder))
            Add(kRKNamesDirectory, 0, "<..>");
        // Searched with "*.*", not the caller's pattern, so "*.txt" still shows subfolders. The
        // dot test drops "." and ".." but also folders such as ".git".
        for (const plat::FindEntry& entry : plat::FindFiles(base + "*.*")) {
            if (entry.isFolder && !entry.name.empty() && entry.name[0] != '.')
                Add(kRKNamesDirectory, 0, ("<" + entry.name + ">").c_str());
        }
    }
    const char* filePattern = (pattern != nullptr && pattern[0] != '\0') ? pattern : "*.*";
    for (const plat::FindEntry& entry : plat::FindFiles(base + filePattern)) {
        if (!entry.isFolder)
            Add(kRKNamesDirectory, 0, entry.name.c_str());
    }

    const char** names = ListNames(kRKNamesDirectory);
    if (names == nullptr)
        return nullptr;
    if ((flags & (kRKListSortByName | kRKListSortByExtension)) != 0) {
        std::size_t count = 0;
        while (names[count] != nullptr)
            ++count;
        // Names are unique without regard to case, so the order is total and
        // any sort gives what an exchange sort gives.
        std::sort(names, names + count,
            [flags](const char* a, const char* b) { return OrdersBefore(a, b, flags); });
    }
    g_RKDirectoryNames = names;
    return names;
}

void RKNameTable::ClearDirectory()
{
    if (g_RKDirectoryNames == nullptr)
        return;
    Clear(kRKNamesDirectory);
    // Frees only the pointer array; the names went with Clear above, so none of them may be used
    // after this.
    RKFree(g_RKDirectoryNames);
    g_RKDirectoryNames = nullptr;
}
