/*
 * Keeps a tree of named keys and typed values behind registry-style calls and saves one of its
 * four roots, the current user's, as a text file. Calls that read or change the tree take the lock
 * of the single Registry, load the file if needed, and turn the handle into a key with Resolve. A
 * call that changes the tree then rewrites the file through Persist, and undoes its change in
 * memory if that fails, so the two stay in step. ParseStore and WriteKey mirror each other and
 * share the %XX escapes. Handles hold plain pointers into the tree, so Reset drops both together.
 */
#include "platform/settings.h"

#include "platform/charset.h"
#include "platform/hostfs.h"
#include "platform/storetext.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat {

namespace {

// These limits count bytes and hold both for the calls and for lines read from the store file.
constexpr std::size_t kMaxKeyName = 255;
constexpr std::size_t kMaxValueName = 16383;
constexpr std::size_t kMaxValueText = 1u << 20;
constexpr const char* kStoreFileName = "registry.txt";
// Handles 0x80000000 to 0x80000003 stand for m_roots[0] to m_roots[3]; 0x80000001 is the current
// user.
constexpr std::uint32_t kFirstRoot = 0x80000000u;
constexpr int kRootCount = 4;
constexpr int kCurrentUser = 1;
// Open-key ids stay below the predefined roots.
constexpr std::uint32_t kMaxHandleId = 0x7FFFFFFFu;

// The type says which field counts: text for REG_SZ, number for REG_DWORD.
struct Value {
    std::string name;
    DWORD type = REG_SZ;
    std::string text;
    DWORD number = 0;
};

// Children are held by pointer so that a Key keeps its address when the vector grows; open handles
// depend on that. Names match without regard to case, and lookups walk the list in order of
// insertion.
struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Key>> children;

    Key* Child(std::string_view n)
    {
        for (auto& c : children)
            if (EqualNoCase(c->name, n))
                return c.get();
        return nullptr;
    }
    // Does not look for an existing child of that name; callers try Child first, or a duplicate
    // would be hidden behind the older one.
    Key* AddChild(std::string_view n)
    {
        children.push_back(std::make_unique<Key>());
        children.back()->name = std::string(n);
        return children.back().get();
    }
    Value* Find(std::string_view n)
    {
        for (auto& v : values)
            if (EqualNoCase(v.name, n))
                return &v;
        return nullptr;
    }
};

bool ValidKeyName(std::string_view n)
{
    return !n.empty() && n.size() <= kMaxKeyName && !HasControl(n);
}
// Unlike a key name, a value name may be empty: that is the key's unnamed value, which a null name
// also selects.
bool ValidValueName(std::string_view n)
{
    return n.size() <= kMaxValueName && !HasControl(n);
}
bool ValidText(std::string_view t)
{
    return t.size() <= kMaxValueText && !HasControl(t);
}

// Empty parts are left out, so \a\\b gives a and b. A null or empty path gives no parts, which
// makes the calls act on the key itself. The views point into path and live no longer than it
// does.
std::vector<std::string_view> SplitKeyPath(const char* path)
{
    std::vector<std::string_view> parts;
    if (!path)
        return parts;
    std::string_view p(path);
    while (!p.empty()) {
        std::size_t cut = p.find('\\');
        std::string_view part = p.substr(0, cut);
        if (!part.empty())
            parts.push_back(part);
        if (cut == std::string_view::npos)
            break;
        p.remove_prefix(cut + 1);
    }
    return parts;
}

// The store file escapes with %XX every byte that would be read as structure
// (section brackets, separators, comment marks), and every byte outside
// printable ASCII so the file stays plain text for any editor.
bool NeedsEscape(unsigned char c, bool isName)
{
    if (c == '%' || c < 0x20 || c >= 0x7F)
        return true;
    // Text after the type prefix runs to the end of the line, so these marks need escaping in
    // names alone. The percent sign is escaped in both, or Unescape would misread it.
    return isName && (c == '\\' || c == '[' || c == ']' || c == '=' || c == ';');
}

// Writes two upper-case hex digits per escaped byte: '=' is 0x3D, so a name a=b becomes a%3Db.
void AppendEscaped(std::string& out, std::string_view s, bool isName)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (char ch : s) {
        // Where char is signed, bytes from 0x80 up would be negative and index outside kHex.
        auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c, isName)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reverses AppendEscaped and takes hex digits in either case. A broken escape fails the whole
// string instead of passing through as text.
std::optional<std::string> Unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must be there: for "%4" i is 0 and the size 2, so it is refused.
        if (i + 2 >= s.size())
            return std::nullopt;
        int hi = HexDigit(s[i + 1]);
        int lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Takes one to eight digits, which is as many as 32 bits hold, so the shift loses nothing: "1F"
// gives 31.
std::optional<DWORD> ParseHex32(std::string_view s)
{
    if (s.empty() || s.size() > 8)
        return std::nullopt;
    DWORD v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | static_cast<DWORD>(d);
    }
    return v;
}

// Adds the file's keys and values to root. A line that can't be read is skipped and the rest still
// loads, so one bad edit by hand doesn't cost the other settings.
void ParseStore(std::string_view text, Key& root)
{
    Key* current = nullptr;
    for (const std::string& raw : SplitLines(text)) {
        std::string_view line(raw);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // Cleared before the header is checked: the values under a bad header are then
            // skipped, not added to the key before it.
            current = nullptr;
            if (line.size() < 2 || line.back() != ']')
                continue;
            // The path is cut at backslashes before each part is unescaped, so a %5C stays inside
            // its name and doesn't start a new level.
            std::string_view inner = line.substr(1, line.size() - 2);
            std::vector<std::string> names;
            bool ok = true;
            while (ok && !inner.empty()) {
                std::size_t cut = inner.find('\\');
                // Empty components are ignored, as in the calls' key paths.
                if (cut != 0) {
                    auto name = Unescape(inner.substr(0, cut));
                    ok = name && ValidKeyName(*name);
                    if (ok)
                        names.push_back(std::move(*name));
                }
                inner = cut == std::string_view::npos ? std::string_view{} : inner.substr(cut + 1);
            }
            if (!ok)
                continue;
            // The header [] has no names and selects the root itself, which is how WriteKey stores
            // the root's own values. Keys missing on the way are created.
            Key* k = &root;
            for (const std::string& n : names) {
                Key* c = k->Child(n);
                k = c ? c : k->AddChild(n);
            }
            current = k;
            continue;
        }
        if (!current)
            continue;
        // The first '=' is the separator, since names have theirs escaped; later ones belong to
        // the text.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        auto name = Unescape(line.substr(0, eq));
        if (!name || !ValidValueName(*name))
            continue;
        std::string_view rest = line.substr(eq + 1);
        Value v;
        v.name = std::move(*name);
        if (rest.substr(0, 3) == "sz:") {
            auto t = Unescape(rest.substr(3));
            if (!t || !ValidText(*t))
                continue;
            v.type = REG_SZ;
            v.text = std::move(*t);
        } else if (rest.substr(0, 6) == "dword:") {
            auto n = ParseHex32(rest.substr(6));
            if (!n)
                continue;
            v.type = REG_DWORD;
            v.number = *n;
        } else {
            continue;
        }
        // If a name occurs twice in a key, the later line wins and takes the earlier one's place.
        if (Value* old = current->Find(v.name))
            *old = std::move(v);
        else
            current->values.push_back(std::move(v));
    }
}

// Writes a key, then its children, each under a header with its full path, such as [Game] and then
// [Game\Sound]. The path passed in is already escaped.
void WriteKey(std::string& out, const Key& key, const std::string& path, bool isRoot)
{
    // The root's own values need a header; other keys always get one, so
    // empty keys survive a reload.
    if (!isRoot || !key.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
    }
    for (const Value& v : key.values) {
        AppendEscaped(out, v.name, true);
        if (v.type == REG_DWORD) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(v.number));
            out += "=dword:";
            out += hex;
        } else {
            out += "=sz:";
            AppendEscaped(out, v.text, false);
        }
        out += '\n';
    }
    for (const auto& c : key.children) {
        std::string childPath = path;
        // The root's path is empty, and a separator here would give its children a leading
        // backslash.
        if (!isRoot)
            childPath += '\\';
        AppendEscaped(childPath, c->name, true);
        WriteKey(out, *c, childPath, false);
    }
}

// The tree, the open handles and the link to the store file. The methods do not lock: the calls
// below hold m_mutex from lookup to save, so no other thread sees a change that may still be
// undone.
class Registry {
public:
    struct Open {
        Key* key = nullptr;
        int root = 0;
    };

    std::mutex m_mutex;

    void Reset()
    {
        m_loaded = false;
        m_dir.clear();
        for (auto& r : m_roots)
            r = Key{};
        // The handles point into the trees just emptied, so they must go as well. m_nextId runs
        // on, which keeps an old handle from matching a new key right away.
        m_open.clear();
    }

    // Loads on first use and again when the config folder has changed, which also ends the open
    // handles. Otherwise memory is taken as current, so edits to the file by others are not seen
    // until a reset. Without a readable file the tree starts empty.
    void EnsureLoaded()
    {
        std::string dir = UserConfigDir();
        if (m_loaded && dir == m_dir)
            return;
        Reset();
        m_dir = dir;
        m_loaded = true;
        if (auto text = ReadWholeFile(StorePath()))
            ParseStore(*text, m_roots[kCurrentUser]);
    }

    // Roots are worked out from their number and need no entry in m_open. The root index travels
    // with the key so that Persist can tell whether the change must be saved.
    std::optional<Open> Resolve(HKEY h)
    {
        auto v = static_cast<std::uint32_t>(h);
        if (v >= kFirstRoot && v < kFirstRoot + kRootCount) {
            int r = static_cast<int>(v - kFirstRoot);
            return Open{&m_roots[r], r};
        }
        auto it = m_open.find(v);
        if (it == m_open.end())
            return std::nullopt;
        return it->second;
    }

    HKEY AddHandle(Open o)
    {
        // Counts up from 1 and starts over at 1 after kMaxHandleId, passing over ids still open. 0
        // is not given out, so it can mark a failed open.
        do {
            m_nextId = m_nextId >= kMaxHandleId ? 1 : m_nextId + 1;
        } while (m_open.count(m_nextId));
        m_open[m_nextId] = o;
        return HKEY{m_nextId};
    }

    bool CloseHandle(HKEY h) { return m_open.erase(static_cast<std::uint32_t>(h)) > 0; }

    // Rewrites the store file when the change touched the current user.
    bool Persist(int root)
    {
        // The other roots live in memory alone, so there is nothing to write and the change counts
        // as done.
        if (root != kCurrentUser)
            return true;
        std::string out
            = "; Settings of the current user: [key path], then name=sz:text or name=dword:hex.\n";
        WriteKey(out, m_roots[kCurrentUser], "", true);
        if (WriteFileAtomic(StorePath(), out))
            return true;
        // Reads errno as WriteFileAtomic left it, so no other call may come between.
        if (IsUnwritableFolderError(errno))
            WarnUserConfigDirUnwritable(m_dir, errno);
        return false;
    }

private:
    std::string StorePath() const { return m_dir + "/" + kStoreFileName; }

    bool m_loaded = false;
    std::string m_dir;
    Key m_roots[kRootCount];
    std::unordered_map<std::uint32_t, Open> m_open;
    std::uint32_t m_nextId = 0;
};

Registry& TheRegistry()
{
    static Registry r;
    return r;
}

// A string_view can't be built from a null pointer, so null is turned into the empty name here.
std::string_view NameOf(const char* name)
{
    return name ? std::string_view(name) : std::string_view{};
}

} // namespace

// ---------------------------------------------------------------------------

LONG RegOpenKeyEx(HKEY key, const char* path, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = HKEY{};
    Registry& reg = TheRegistry();
    std::lock_guard lock(reg.m_mutex);
    reg.EnsureLoaded();
    auto base = reg.Resolve(key);
    if (!base)
        return ERROR_INVALID_HANDLE;
    // Opens existing keys and creates none. With no path it gives a second handle to the same key,
    // to be closed on its own.
    Key* k = base->key;
    for (std::string_view part : SplitKeyPath(path)) {
        k = k->Child(part);
        if (!k)
            return ERROR_FILE_NOT_FOUND;
    }
    *result = reg.AddHandle({k, base->root});
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const char* path, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = HKEY{};
    // All parts are checked before the tree is touched, so a bad name at the end can't leave half
    // a path behind.
    std::vector<std::string_view> parts = SplitKeyPath(path);
    for (std::string_view part : parts)
        if (!ValidKeyName(part))
            return ERROR_INVALID_PARAMETER;
    Registry& reg = TheRegistry();
    std::lock_guard lock(reg.m_mutex);
    reg.EnsureLoaded();
    auto base = reg.Resolve(key);
    if (!base)
        return ERROR_INVALID_HANDLE;
    Key* k = base->key;
    // Remembers where the new branch begins. If A exists and the path is A\B\C, this is A: B was
    // added last, so one pop_back removes it together with C. It stays null when the whole path
    // existed, and then nothing is written.
    Key* firstNewParent = nullptr;
    for (std::string_view part : parts) {
        Key* c = k->Child(part);
        if (!c) {
            if (!firstNewParent)
                firstNewParent = k;
            c = k->AddChild(part);
        }
        k = c;
    }
    if (firstNewParent && !reg.Persist(base->root)) {
        // Nothing refers to the new keys yet: drop them so memory matches the file.
        firstNewParent->children.pop_back();
        return ERROR_WRITE_FAULT;
    }
    *result = reg.AddHandle({k, base->root});
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    // Roots are not in m_open, so closing one succeeds and changes nothing.
    auto v = static_cast<std::uint32_t>(key);
    if (v >= kFirstRoot && v < kFirstRoot + kRootCount)
        return ERROR_SUCCESS;
    Registry& reg = TheRegistry();
    std::lock_guard lock(reg.m_mutex);
    return reg.CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// On entry size is the room in data, on return the bytes the value needs. A caller can pass null
// data to learn the size first, then call again with a buffer.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, void* data, DWORD* size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    Registry& reg = TheRegistry();
    std::lock_guard lock(reg.m_mutex);
    reg.EnsureLoaded();
    auto k = reg.Resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    const Value* v = k->key->Find(NameOf(name));
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    // Text counts its terminating null, so "abc" needs 4 bytes.
    const DWORD needed = v->type == REG_DWORD ? 4u : static_cast<DWORD>(v->text.size() + 1);
    if (!data) {
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    }
    auto* out = static_cast<unsigned char*>(data);
    // Saved before size is overwritten with the need. With room for 3 bytes and a need of 4, the
    // caller gets ERROR_MORE_DATA and a size of 4.
    const DWORD room = *size;
    *size = needed;
    if (v->type == REG_DWORD) {
        if (room < 4)
            return ERROR_MORE_DATA;
        // Lowest byte first whatever the host's own order: 0x01020304 is stored as 04 03 02 01.
        // RegSetValueEx puts it together the same way.
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<unsigned char>((v->number >> (8 * i)) & 0xFF);
        return ERROR_SUCCESS;
    }
    if (room == 0)
        return ERROR_MORE_DATA;
    CopyText(v->text, reinterpret_cast<char*>(out), room);
    return room >= needed ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const void* data, DWORD size)
{
    if (!ValidValueName(NameOf(name)) || (!data && size > 0))
        return ERROR_INVALID_PARAMETER;
    Value nv;
    nv.name = std::string(NameOf(name));
    nv.type = type;
    const auto* in = static_cast<const unsigned char*>(data);
    if (type == REG_SZ) {
        // Ends at the first null or at size, whichever comes first, so "abc" is stored alike with
        // size 3 or 4.
        std::size_t len = 0;
        while (len < size && in[len] != 0)
            ++len;
        nv.text.assign(reinterpret_cast<const char*>(in), len);
        if (!ValidText(nv.text))
            return ERROR_INVALID_PARAMETER;
    } else if (type == REG_DWORD) {
        // Also ensures that in can be read below, as null data with a size above 0 was refused at
        // the start.
        if (size != 4)
            return ERROR_INVALID_PARAMETER;
        nv.number = static_cast<DWORD>(in[0]) | static_cast<DWORD>(in[1]) << 8
            | static_cast<DWORD>(in[2]) << 16 | static_cast<DWORD>(in[3]) << 24;
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    Registry& reg = TheRegistry();
    std::lock_guard lock(reg.m_mutex);
    reg.EnsureLoaded();
    auto k = reg.Resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    std::vector<Value>& values = k->key->values;
    if (Value* old = k->key->Find(nv.name)) {
        // Set aside so that the old value can be put back if the file can't be written.
        Value kept = std::move(*old);
        // A new value keeps the name's first spelling, as a rename never happens.
        nv.name = kept.name;
        *old = std::move(nv);
        if (!reg.Persist(k->root)) {
            *k->key->Find(kept.name) = std::move(kept);
            return ERROR_WRITE_FAULT;
        }
        return ERROR_SUCCESS;
    }
    values.push_back(std::move(nv));
    if (!reg.Persist(k->root)) {
        // The new value was added last and the lock is still held, so this removes exactly that
        // one.
        values.pop_back();
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, const char* name)
{
    Registry& reg = TheRegistry();
    std::lock_guard lock(reg.m_mutex);
    reg.EnsureLoaded();
    auto k = reg.Resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    std::vector<Value>& values = k->key->values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!EqualNoCase(values[i].name, NameOf(name)))
            continue;
        Value kept = std::move(values[i]);
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
        if (!reg.Persist(k->root)) {
            // Goes back to its old index, so the order seen through RegEnumValue is unchanged
            // after a failed delete.
            values.insert(values.begin() + static_cast<std::ptrdiff_t>(i), std::move(kept));
            return ERROR_WRITE_FAULT;
        }
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

// The index is the value's place in the key's list. Deleting a value moves the later ones down by
// one, so a caller that deletes while counting up would pass over some.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type)
{
    if (!name || !nameSize || *nameSize == 0)
        return ERROR_INVALID_PARAMETER;
    Registry& reg = TheRegistry();
    std::lock_guard lock(reg.m_mutex);
    reg.EnsureLoaded();
    auto k = reg.Resolve(key);
    if (!k)
        return ERROR_INVALID_HANDLE;
    if (index >= k->key->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = k->key->values[index];
    const DWORD room = *nameSize;
    CopyText(v.name, name, room);
    *nameSize = static_cast<DWORD>(v.name.size());
    if (type)
        *type = v.type;
    // On entry nameSize is the room with the null, on return the length without it. A name of 6
    // bytes therefore needs room for 7.
    return v.name.size() < room ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

// Forgets memory and open handles but leaves the file alone; the next call that needs the tree
// loads it again.
void ResetSettingsStore()
{
    Registry& reg = TheRegistry();
    std::lock_guard lock(reg.m_mutex);
    reg.Reset();
}

} // namespace plat
