#pragma once
// Text tables: the user-visible strings of the game by number. A table is a
// ".rkt" file of 8-bit text, one string per line: string id = base id + line
// number. A line ends at a CR byte; LF bytes are dropped wherever they stand,
// so text after the last CR is not a string. Unless kRKTextNoEscapes is set,
// a backslash escapes: before a CR it joins the next line, "\r" and "\n"
// give a newline, any other byte stands for itself.

#include "platform/module.h"
#include "rigkit/resource.h"

#include <cstdint>

// RKText flag: a backslash is an ordinary character.
inline constexpr std::uint32_t kRKTextNoEscapes = 0x1;
// A module table answers this many ids from its base.
inline constexpr std::uint32_t kRKModuleTextIds = 10000;
// Larger files are refused: the game's tables are a few kilobytes, and a
// damaged one must not take the memory down with it.
inline constexpr std::uint32_t kRKTextFileMax = 16u * 1024u * 1024u;

class RKText : public RKResource {
public:
    // Cleared, and put at the head of g_RKTextTables.
    RKText();
    // Takes the table off g_RKTextTables and frees what it holds.
    ~RKText() override;

    // The table loaded from path (through the volumes), or the one already
    // loaded from the same full path with one more reference (its base id
    // and flags stay). Null when the file is missing, too large or short.
    static RKText* Load(std::uint32_t baseId, const char* path, std::uint32_t flags);
    // The same from bytes already in memory (copied), registered under path
    // like a file's table.
    static RKText* LoadBytes(
        std::uint32_t baseId, const char* path, const void* bytes, std::uint32_t size, std::uint32_t flags);
    // The string of id from the newest table that holds it, valid until that
    // table is freed; null when no table holds id.
    static const char* GetString(std::uint32_t id);
    // Deletes (one reference of) the table holding id; true when it was freed.
    static bool Release(std::uint32_t id);
    static RKText* FindTable(std::uint32_t id);
    // The number of ids of the table holding id; 0 when none holds it.
    static std::uint32_t Count(std::uint32_t id);

    // Drops one reference; on the last, frees the table and answers true.
    virtual bool Delete();
    bool Remove() override { return Delete(); }

    RKText* m_nextText = nullptr; // g_RKTextTables, newest first
    char* m_text = nullptr; // the strings, each ending in a zero byte
    char** m_strings = nullptr; // m_count + 1 pointers into m_text
    std::uint32_t m_baseId = 0;
    std::uint32_t m_count = 0; // 0 for a module table
    std::uint32_t m_flags = 0;
    plat::HMODULE m_module = nullptr; // null for a file table

private:
    // Takes block (size bytes of file data and one spare byte) and builds
    // the strings in it; false when memory runs out.
    bool Build(char* block, std::uint32_t size);
};

extern RKText* g_RKTextTables;

// Applies the line and escape rules to size bytes of block in place and
// zeroes the bytes freed at the end; answers the length of the result.
std::uint32_t RKProcessText(char* block, std::uint32_t size, std::uint32_t flags);
