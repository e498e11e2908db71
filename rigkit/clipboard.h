#pragma once
// Block-file data or plain text to and from the clipboard. Opened for
// writing, the caller writes a block file that goes to the clipboard when it
// is closed; opened for reading, the clipboard's data is read as a block file
// (or as the text and its zero for the format "Text").

#include "rigkit/bfile.h"
#include "rigkit/file.h"

#include <cstdint>

inline constexpr std::uint32_t kRKClipboardFormatMax = 80;

class RKClipboard : public RKBFile {
public:
    RKClipboard();
    // Closes as Close does: data written so far goes to the clipboard.
    ~RKClipboard() override;

    // format: "Text" (either case) for the clipboard's text, else the name of
    // the program's own format (at most 79 characters kept). mode: a
    // buffered-file mode; one without "r" writes. Reading fails when the
    // clipboard holds nothing in that format.
    bool Open(const char* format, const char* mode);
    // Closes the file; after writing, hands its bytes to the clipboard. The
    // block file's close result, or -1 when the clipboard could not take
    // the data.
    int Close();

private:
    void DropTempFile();

    bool m_writeMode = false;
    char m_format[kRKClipboardFormatMax] = {};
    // The private file the data passes through while the clipboard is open.
    char m_tempPath[kRKPathMax] = {};
};
