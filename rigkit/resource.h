#pragma once
// Shared resources (fonts, bitmap tables, animations, text tables): loaded
// once per full path and reference-counted. Each stands on the global list
// g_RKResources under the name-registry ids of its folder and file name, so
// a second load of the same path finds the object already in memory.

#include <cstdint>

class RKResource {
public:
    RKResource() = default;
    // Takes the resource off the list should it still stand there.
    virtual ~RKResource();
    RKResource(const RKResource&) = delete;
    RKResource& operator=(const RKResource&) = delete;

    // One more reference; enters path's folder and file name in the registry
    // and puts the resource on the list. False only for a null path (or when
    // the path cannot be made full).
    bool Register(const char* path);
    // The first listed resource loaded from path's full form, or null.
    static RKResource* Find(const char* path);
    // Adds delta to the references (never below 0); answers the new count.
    int AdjustRefs(int delta);
    bool IsListed() const;
    // The full path the resource was registered under (one static buffer), or
    // null without both ids.
    const char* GetPath() const;
    // One reference less; true when that was the last one and the resource
    // has left the list (the caller then destroys it). A resource not on the
    // list is reported and left alone (false).
    virtual bool Remove();

    RKResource* m_next = nullptr; // g_RKResources, newest first
    std::int32_t m_references = 0;
    std::uint32_t m_fileNameId = 0; // kRKNamesResourceFiles
    std::uint32_t m_folderId = 0; // kRKNamesResourceFolders
};

extern RKResource* g_RKResources;
