/*
 * Keeps the loaded resources in a linked list and finds them by path. A path is made full, split
 * into folder and file name, and each half is matched by its id in a name table. Register counts a
 * reference and lists the object, Find looks one up without counting, and Remove drops a reference
 * and, at zero, unlinks the object and gives up its names. The objects themselves are not deleted
 * here.
 */
#include "rigkit/resource.h"

#include "rigkit/names.h"
#include "rigkit/path.h"
#include "rigkit/report.h"
#include "rigkit/rkstring.h"

RKResource* g_RKResources = nullptr;

namespace {

// The folder and file name of path's full form; false when it has none.
bool SplitFullPath(const char* path, char (&folder)[kRKFullPathMax + 1], char (&fileName)[kRKFullPathMax + 1])
{
    const char* full = RKFullPath(nullptr, path);
    if (full == nullptr)
        return false;
    // RKGetFileName answers a pointer into its argument, so the path needs a copy that stays put
    // until both parts are taken.
    char fullCopy[kRKFullPathMax + 1];
    RKStrCopyBounded(fullCopy, sizeof fullCopy, full);
    const char* dir = RKGetDirectory(fullCopy);
    const char* name = RKGetFileName(fullCopy);
    if (dir == nullptr || name == nullptr)
        return false;
    RKStrCopyBounded(folder, sizeof folder, dir);
    RKStrCopyBounded(fileName, sizeof fileName, name);
    return true;
}

// The first listed resource of that folder and file name, or null.
RKResource* FindListed(const char* folder, const char* fileName)
{
    const std::uint32_t folderId = RKNameTable::GetId(kRKNamesResourceFolders, folder);
    const std::uint32_t fileNameId = RKNameTable::GetId(kRKNamesResourceFiles, fileName);
    // Id 0 stands for no name; stopping here keeps an unknown path from matching a resource whose
    // ids are 0.
    if (folderId == 0 || fileNameId == 0)
        return nullptr;
    for (RKResource* r = g_RKResources; r != nullptr; r = r->m_next) {
        if (r->m_folderId == folderId && r->m_fileNameId == fileNameId)
            return r;
    }
    return nullptr;
}

bool OtherListedHas(const RKResource* self, std::uint32_t RKResource::*field, std::uint32_t id)
{
    for (const RKResource* r = g_RKResources; r != nullptr; r = r->m_next) {
        if (r != self && r->*field == id)
            return true;
    }
    return false;
}

bool Unlink(RKResource* resource)
{
    // Walks the links rather than the objects, so the head needs no case of its own. An unlisted
    // resource changes nothing and answers false.
    for (RKResource** link = &g_RKResources; *link != nullptr; link = &(*link)->m_next) {
        if (*link == resource) {
            *link = resource->m_next;
            resource->m_next = nullptr;
            return true;
        }
    }
    return false;
}

} // namespace

RKResource::~RKResource()
{
    // Only a resource destroyed without Remove can still stand there; a
    // dangling list entry would take the next Find down with it.
    Unlink(this);
}

bool RKResource::Register(const char* path)
{
    if (path == nullptr)
        return false;
    // Counted before the early return below, so registering the same path twice takes two Remove
    // calls to undo.
    AdjustRefs(1);
    char folder[kRKFullPathMax + 1];
    char fileName[kRKFullPathMax + 1];
    if (!SplitFullPath(path, folder, fileName))
        return false;
    if (FindListed(folder, fileName) == this)
        return true;
    m_folderId = RKNameTable::Add(kRKNamesResourceFolders, 0, folder);
    m_fileNameId = RKNameTable::Add(kRKNamesResourceFiles, 0, fileName);
    // Linking a listed resource again would make the list loop. New ones go to the front, so of
    // two with the same path Find answers the later listed.
    if (!IsListed()) {
        m_next = g_RKResources;
        g_RKResources = this;
    }
    return true;
}

RKResource* RKResource::Find(const char* path)
{
    if (path == nullptr)
        return nullptr;
    char folder[kRKFullPathMax + 1];
    char fileName[kRKFullPathMax + 1];
    if (!SplitFullPath(path, folder, fileName))
        return nullptr;
    return FindListed(folder, fileName);
}

int RKResource::AdjustRefs(int delta)
{
    // Summed in 64 bits so it cannot overflow, then held to 0..INT32_MAX: 0 with delta -1 stays 0.
    const std::int64_t count = static_cast<std::int64_t>(m_references) + delta;
    m_references = count < 0 ? 0 : (count > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(count));
    return m_references;
}

bool RKResource::IsListed() const
{
    for (const RKResource* r = g_RKResources; r != nullptr; r = r->m_next) {
        if (r == this)
            return true;
    }
    return false;
}

const char* RKResource::GetPath() const
{
    static char s_path[kRKFullPathMax + 1];
    if (m_folderId == 0 || m_fileNameId == 0)
        return nullptr;
    const char* folder = RKNameTable::GetName(kRKNamesResourceFolders, m_folderId);
    const char* fileName = RKNameTable::GetName(kRKNamesResourceFiles, m_fileNameId);
    if (folder == nullptr || fileName == nullptr)
        return nullptr;
    const char* full = RKFullPath(folder, fileName);
    if (full == nullptr)
        return nullptr;
    // Copied out so that later RKFullPath calls leave the answer alone; the next GetPath
    // overwrites it.
    RKStrCopyBounded(s_path, sizeof s_path, full);
    return s_path;
}

bool RKResource::Remove()
{
    // True is answered only once the last reference is gone; until then the resource stays listed.
    if (AdjustRefs(-1) > 0)
        return false;
    if (!Unlink(this)) {
        RKReportError("RKResource::Remove()\nA invalid resource pointer is being used!");
        return false;
    }
    // Names stay while another listed resource still uses them.
    if (m_fileNameId != 0 && !OtherListedHas(this, &RKResource::m_fileNameId, m_fileNameId))
        RKNameTable::Remove(kRKNamesResourceFiles, m_fileNameId, nullptr);
    // With two files of one folder listed, removing the first gives up its file name but keeps the
    // folder.
    if (m_folderId != 0 && !OtherListedHas(this, &RKResource::m_folderId, m_folderId))
        RKNameTable::Remove(kRKNamesResourceFolders, m_folderId, nullptr);
    m_next = nullptr;
    // Cleared last, as the table calls above need the ids; from here GetPath answers null.
    m_fileNameId = 0;
    m_folderId = 0;
    return true;
}
