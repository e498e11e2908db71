#pragma once
// Files and folders on old-form paths (see path.h): a buffered file with the
// classic open modes, the existence tests and the directory search the
// library's volumes and listings are built on. Failures answer null, false,
// -1 or an empty list; nothing throws.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Seek origins, numbered as the old runtime numbered them.
inline constexpr int kSeekSet = 0;
inline constexpr int kSeekCur = 1;
inline constexpr int kSeekEnd = 2;

class File {
public:
    // mode: "r", "w" or "a", then optionally "+" and "b" in either order
    // ("rb", "r+b", "rb+", "w+b", "ab", "a+"). "b" changes nothing: no text
    // translation is ever done. Only regular files open. Null when the mode
    // is unknown or the file cannot be opened.
    static std::unique_ptr<File> Open(std::string_view path, std::string_view mode);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Bytes transferred; short at the end of the file or on an error.
    std::size_t Read(void* buffer, std::size_t count);
    // In an append mode every write goes to the end, wherever the position is.
    std::size_t Write(const void* buffer, std::size_t count);
    // Answers the new position, or -1 (position unchanged) for a target
    // before the start or an unknown origin. Past the end is allowed.
    std::int64_t Seek(std::int64_t offset, int origin);
    std::int64_t Tell();
    // The file's length, including writes not yet flushed.
    std::int64_t Size();
    bool Flush();
    // True once a read has met the end of the file (cleared by Seek).
    bool AtEnd() const;
    // 0 when the file closed cleanly (buffered data written), -1 otherwise or
    // when it was closed already. Every other call fails afterwards.
    int Close();

private:
    enum class LastOp { kNone, kRead, kWrite };
    explicit File(std::FILE* stream)
        : m_stream(stream)
    {
    }
    void SwitchTo(LastOp op);

    std::FILE* m_stream = nullptr;
    LastOp m_last = LastOp::kNone;
};

// A regular file (after following links).
bool FileExists(std::string_view path);
bool FolderExists(std::string_view path);
// One level, as the old call: false when the folder exists already or its
// parent does not.
bool CreateFolder(std::string_view path);
// Regular files only; folders are not removed.
bool DeleteFile(std::string_view path);
// Fails when the target exists already (unless it is the source itself under
// another case, which renames to the case given).
bool RenameFile(std::string_view from, std::string_view to);

struct FindEntry {
    std::string name; // as it is on disk
    bool isFolder = false;
    std::uint64_t size = 0; // 0 for folders
};

// Lists the folder named by pattern's leading part (the current directory
// when it has none) for names matching its last component, which may hold
// '*' (any run) and '?' (one byte), without regard to case. A pattern ending
// in ".*" also matches names without a dot ("*.*" matches everything). "."
// and ".." are never listed. Sorted without regard to case, ties bytewise.
std::vector<FindEntry> FindFiles(std::string_view pattern);

// Whether name matches a FindFiles pattern component (exposed for the
// library's own name filters).
bool MatchesPattern(std::string_view name, std::string_view pattern);

} // namespace plat
