#pragma once
// The library's file object: a loose file on disk or one member of a mounted
// volume, opened by name through the volume search. Members are read-only.

#include "platform/file.h"

#include <cstdint>
#include <memory>

// The size of the path buffers of the volume and file functions.
inline constexpr std::uint32_t kRKPathMax = 300;

class RKFile {
public:
    // Closed, all fields 0.
    RKFile();
    // Closes the file. A derived class with open blocks must end them in its
    // own destructor: here only RKFile's EndBlock is reached.
    virtual ~RKFile();
    RKFile(const RKFile&) = delete;
    RKFile& operator=(const RKFile&) = delete;

    // Opens name with a buffered-file mode ("rb" to read): a loose file first,
    // then a member of the mounted volumes (reading modes only). A name of
    // the form volume "|" member goes to OpenInVolume. False when already
    // open, for a null or empty name, or when nothing is found.
    bool Open(const char* name, const char* mode);
    // Opens member of the volume named before "|" only; an unmounted volume
    // is mounted for the duration of the call. Writing modes answer false.
    bool OpenInVolume(const char* name, const char* mode);
    // Ends every open block, closes the file and clears every field. The
    // platform close result, or -1 when nothing was open.
    int Close();

    // Bytes read; the position advances by what was read. A member is never
    // read past its end.
    std::uint32_t Read(void* buffer, std::uint32_t count);
    // Bytes written at the file position; a member is never written (0).
    std::uint32_t Write(const void* buffer, std::uint32_t count);
    // The position within the member, or the file position; -1 when closed.
    int Tell();
    // origin 0 start, 1 current, 2 end. A member clamps the target to
    // 0..size; answers the new position, -1 when closed (or when a loose
    // file's seek fails).
    int Seek(int offset, int origin);
    // The member's size, or the loose file's length; 0 when closed.
    int Size();
    // Reads bytes up to and with a zero, max bytes (0 = no limit) or the end;
    // answers the bytes consumed. The buffer must hold max bytes (with max 0,
    // whatever the data holds).
    std::uint32_t ReadString(char* buffer, std::uint32_t max);
    // Writes text and its zero, at most max bytes when max is non-zero;
    // answers the bytes written (0 for a null text).
    std::uint32_t WriteString(const char* text, std::uint32_t max);

    bool IsOpen() const { return m_file != nullptr; }
    // Whether the open file is a volume member (an empty member included).
    bool IsMember() const { return m_isMember; }

    // Block access for block files; a plain file has no blocks.
    virtual bool FindBlock(const char* tagPath, int n);
    virtual bool BeginBlock(const char* tag);
    virtual bool EndBlock();

    // What a lookup opened: the file and where the data lies in it.
    struct Opened {
        std::unique_ptr<plat::File> file;
        bool member = false;
        std::uint32_t base = 0;
        std::uint32_t size = 0;
    };

protected:
    // Becomes the file a lookup opened; false when it opened nothing.
    bool Take(Opened opened);

    // Offset of the data in the open file (0 for a loose file).
    std::uint32_t m_base = 0;
    // The member's size; meaningful only when m_isMember.
    std::uint32_t m_size = 0;
    // The position within the member; meaningful only when m_isMember.
    std::uint32_t m_position = 0;
    // The open file, null when closed.
    std::unique_ptr<plat::File> m_file;
    // Set for a member, so that an empty member is not taken for a whole file.
    bool m_isMember = false;
};

// Where name lives, for code that opens the file itself: the path to open
// (the name unchanged for a loose file), the data offset and the size. The
// path buffer must hold kRKPathMax bytes (a longer path answers false); the
// outputs may be null.
bool RKFindFile(const char* name, char* fullPathOut, std::uint32_t* dataOffsetOut, std::uint32_t* sizeOut);

// Whether name exists: in the mounted volumes (unless diskOnly), then on disk.
bool RKFileExists(const char* name, bool diskOnly);
