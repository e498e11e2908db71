/*
 * Turns blocks of CR-separated text into tables that answer strings by number. Load and LoadBytes
 * first look for a table already registered under the path; failing that, they register a new one
 * and hand it a block with one spare zero byte, which Build cuts into strings in place. Live
 * tables hang on g_RKTextTables, newest first, and lookups by id walk that list, so a newer table
 * hides an older one where their ids overlap.
 */
#include "rigkit/text.h"

#include "rigkit/file.h"
#include "rigkit/memory.h"
#include "rigkit/rkstring.h"

#include <cstring>
#include <new>

RKText* g_RKTextTables = nullptr;

namespace {

bool IsModulePath(const char* path)
{
    const char* dot = RKStrRChr(path, '.');
    return dot != nullptr && (RKStrICmp(dot, ".dll") == 0 || RKStrICmp(dot, ".exe") == 0);
}

// Module tables keep their strings as string resources of a program file.
// This host has no such resources, and loading a module only to read texts
// would run its code, so a module name is always read as a plain file.
plat::HMODULE OpenTextModule(const char* /*path*/)
{
    return nullptr;
}

RKText* FindLoaded(const char* path)
{
    // A resource of another class under the same path casts to null and counts as not loaded.
    auto* text = dynamic_cast<RKText*>(RKResource::Find(path));
    if (text != nullptr)
        text->AdjustRefs(1);
    return text;
}

// The number of ids the table answers from its base.
std::uint32_t IdSpan(const RKText& t)
{
    return t.m_module != nullptr ? kRKModuleTextIds : t.m_count;
}

// A new table registered under path, or null (nothing left behind).
RKText* CreateTable(std::uint32_t baseId, const char* path, std::uint32_t flags)
{
    auto* text = new (std::nothrow) RKText;
    if (text == nullptr)
        return nullptr;
    if (!text->Register(path)) {
        // The table is not registered, so there is no reference to drop: a plain delete, whose
        // destructor takes it off the list.
        delete text;
        return nullptr;
    }
    text->m_baseId = baseId;
    text->m_flags = flags;
    return text;
}

} // namespace

std::uint32_t RKProcessText(char* block, std::uint32_t size, std::uint32_t flags)
{
    if (block == nullptr)
        return 0;
    const bool escapes = (flags & kRKTextNoEscapes) == 0;
    // r reads and w writes; a turn writes at most one byte and reads at least one, so w never
    // passes r. The six bytes A, backslash, n, B, CR, LF become A, newline, B, zero: the answer is
    // 4 and the last two bytes are cleared.
    std::uint32_t r = 0;
    std::uint32_t w = 0;
    while (r < size) {
        const char c = block[r++];
        if (c == '\n')
            continue;
        if (c == '\r') {
            block[w++] = '\0';
            continue;
        }
        // A backslash as the very last byte has no partner and stays itself.
        if (c == '\\' && escapes && r < size) {
            const char next = block[r++];
            // A joined line gets no zero byte and hence no id of its own.
            if (next == '\r') {
                if (r < size && block[r] == '\n')
                    ++r;
                continue;
            }
            block[w++] = (next == 'r' || next == 'n') ? '\n' : next;
            continue;
        }
        block[w++] = c;
    }
    std::memset(block + w, 0, size - w);
    return w;
}

RKText::RKText()
{
    m_nextText = g_RKTextTables;
    g_RKTextTables = this;
}

RKText::~RKText()
{
    for (RKText** link = &g_RKTextTables; *link != nullptr; link = &(*link)->m_nextText) {
        if (*link == this) {
            *link = m_nextText;
            break;
        }
    }
    RKFree(m_text);
    RKFree(m_strings);
    if (m_module != nullptr)
        plat::FreeModule(m_module);
}

bool RKText::Build(char* block, std::uint32_t size)
{
    // Ownership passes here, before anything can fail, so callers leave the block to Delete from
    // now on.
    m_text = block;
    const std::uint32_t length = RKProcessText(block, size, m_flags);
    // Only terminated strings count: "A", CR, "B", CR, "C" gives three pointers but a count of 2,
    // so "C" has no id.
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (block[i] == '\0')
            ++count;
    }
    m_strings = static_cast<char**>(RKAlloc(
        static_cast<std::uint32_t>((static_cast<std::size_t>(count) + 1) * sizeof(char*)), kRKAllocZeroFill));
    if (m_strings == nullptr)
        return false;
    // The last pointer may stand just behind the text: the block's spare
    // byte keeps even that one terminated.
    std::uint32_t n = 0;
    m_strings[n++] = block;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (block[i] == '\0')
            m_strings[n++] = block + i + 1;
    }
    m_count = count;
    return true;
}

RKText* RKText::Load(std::uint32_t baseId, const char* path, std::uint32_t flags)
{
    if (path == nullptr)
        return nullptr;
    if (RKText* loaded = FindLoaded(path))
        return loaded;

    plat::HMODULE module = IsModulePath(path) ? OpenTextModule(path) : nullptr;
    RKFile file;
    if (module == nullptr && !file.Open(path, "rb"))
        return nullptr;
    RKText* text = CreateTable(baseId, path, flags);
    if (text == nullptr) {
        if (module != nullptr)
            plat::FreeModule(module);
        return nullptr;
    }
    if (module != nullptr) {
        text->m_module = module;
        return text;
    }

    const int size = file.Size();
    if (size < 0 || static_cast<std::uint32_t>(size) > kRKTextFileMax) {
        text->Delete();
        return nullptr;
    }
    const auto bytes = static_cast<std::uint32_t>(size);
    auto* block = static_cast<char*>(RKAlloc(bytes + 1, kRKAllocZeroFill));
    // Until Build takes the block it belongs to this method, which must free it on failure.
    if (block == nullptr || file.Read(block, bytes) != bytes) {
        RKFree(block);
        text->Delete();
        return nullptr;
    }
    file.Close();
    if (!text->Build(block, bytes)) {
        text->Delete();
        return nullptr;
    }
    return text;
}

RKText* RKText::LoadBytes(
    std::uint32_t baseId, const char* path, const void* bytes, std::uint32_t size, std::uint32_t flags)
{
    if (path == nullptr || (bytes == nullptr && size != 0) || size > kRKTextFileMax)
        return nullptr;
    if (RKText* loaded = FindLoaded(path))
        return loaded;
    RKText* text = CreateTable(baseId, path, flags);
    if (text == nullptr)
        return nullptr;
    auto* block = static_cast<char*>(RKAlloc(size + 1, kRKAllocZeroFill));
    if (block == nullptr) {
        text->Delete();
        return nullptr;
    }
    // memcpy must not be given a null pointer, even for zero bytes.
    if (size != 0)
        std::memcpy(block, bytes, size);
    if (!text->Build(block, size)) {
        text->Delete();
        return nullptr;
    }
    return text;
}

RKText* RKText::FindTable(std::uint32_t id)
{
    for (RKText* t = g_RKTextTables; t != nullptr; t = t->m_nextText) {
        // The first test keeps the unsigned difference from wrapping, and comparing differences
        // avoids an overflow of base plus span. Base 1000 with 3 strings answers 1000 to 1002.
        if (id >= t->m_baseId && id - t->m_baseId < IdSpan(*t))
            return t;
    }
    return nullptr;
}

const char* RKText::GetString(std::uint32_t id)
{
    const RKText* t = FindTable(id);
    if (t == nullptr || t->m_module != nullptr)
        return nullptr;
    return t->m_strings[id - t->m_baseId];
}

bool RKText::Release(std::uint32_t id)
{
    RKText* t = FindTable(id);
    // False means either that no table holds id or that references remain.
    return t != nullptr && t->Delete();
}

std::uint32_t RKText::Count(std::uint32_t id)
{
    const RKText* t = FindTable(id);
    return t != nullptr ? IdSpan(*t) : 0;
}

bool RKText::Delete()
{
    // The qualified call matters: Remove is overridden to call Delete, so an unqualified one would
    // recurse without end.
    if (!RKResource::Remove())
        return false;
    delete this;
    return true;
}
