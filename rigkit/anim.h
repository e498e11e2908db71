#pragma once
// Animations (.rka): frames, each a short list of drawing commands (bitmaps
// from bitmap tables, rectangles, lines) and sound commands, with named
// frame ranges (tags). Shared by name.

#include "rigkit/resource.h"

#include <cstdint>

class RKBFile;
class RKBitmapTable;
struct RKBitmap;

// The frame number that stands for every frame of an animation.
inline constexpr std::int32_t kRKAnimAllFrames = 7777;
inline constexpr std::int16_t kRKAnimVersion = 1005;

// Command numbers of a frame's list.
enum RKAnimCommand : std::int16_t {
    kRKAnimEndFrame = 0,
    kRKAnimEndAll = 1,
    kRKAnimBitmap = 2, // table id, bitmap index, x, y, draw flags
    kRKAnimRect = 3, // x, y, width, height, outline colour, fill word
    kRKAnimLine = 4, // x1, y1, x2, y2, colour
    kRKAnimSound = 5, // sound id
    kRKAnimStopSound = 6, // sound id
    kRKAnimNothing = 7, // five words
    kRKAnimSoundEx = 8, // sound id, priority, sound flags
};
// Bit 15 of a rectangle's fill word: filled, colour in bits 0-14.
inline constexpr std::uint16_t kRKAnimFilled = 0x8000;

struct RKAnimFrame {
    std::int16_t x = 0; // the frame's rectangle inside the animation
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    const std::int16_t* commands = nullptr;
};

struct RKAnimTag {
    std::uint16_t firstFrame = 0;
    std::uint16_t id = 0; // 0 ends the list
};

class RKAnim : public RKResource {
public:
    // The animation of that file, shared by name; its bitmap tables are
    // created with the flags word of RKBitmapTable::SetAnimFlags. Null when
    // the file is no animation, is newer than version 1005 (last error 2) or
    // is damaged.
    static RKAnim* Load(const char* fileName);

    // One reference less; at the last one the animation and its references
    // to its bitmap tables are released (the caller must not use it
    // afterwards) and the answer is true.
    virtual bool Delete();
    // Draw into the current buffer through these; every drawing and sound
    // command goes through one of them. DrawRect and DrawLine find the
    // command's colour and fill in the buffer's colour and RKB_FILLED.
    virtual void Draw(const RKBitmap* bitmap, int x, int y, int flags);
    virtual void DrawScaled(const RKBitmap* bitmap, int x, int y, int width, int height, int flags);
    virtual void DrawRect(const std::int32_t* rect);
    virtual void DrawLine(const std::int32_t* line);
    virtual void PlaySound(int sound, int priority, int flags, int pan, int volume, int frequency);
    virtual void StopSound(int sound);

    // Draws frame with the animation's origin at (x, y); flags 1 mirrors
    // left-right, 2 top-bottom. False when the frame is out of range or a
    // scale is 0.
    bool DrawFrame(std::int32_t frame, int x, int y, int flags);
    // Runs one frame's command list with its origin at (x, y).
    void RunCommands(const RKAnimFrame& record, int x, int y, int flags);

    // The tag's first frame; -1 the frame count; no tags 0.
    std::int32_t TagFirstFrame(std::int32_t id) const;
    // The tag's frames; -1 the frame count; an unknown id or no tags 0.
    std::int32_t TagFrameCount(std::int32_t id) const;
    // The frame's rectangle; kRKAnimAllFrames the animation's grown to hold
    // every frame. False out of range.
    bool GetFrameRect(std::int32_t frame, int* x, int* y, int* w, int* h) const;
    // Reads the bitmaps and sounds a frame's commands name (every bitmap of
    // every table with kRKAnimAllFrames); Unload drops them again.
    void Preload(std::int32_t frame);
    void Unload(std::int32_t frame);

    // The record a frame number draws, or null out of range.
    const RKAnimFrame* Record(std::int32_t frame) const;
    std::int32_t FrameCount() const { return m_frameCount; }

    std::uint8_t* m_data = nullptr; // index, records, tags, a zero tag, commands
    std::uint16_t* m_index = nullptr; // null: frame n is record n
    RKAnimFrame* m_frames = nullptr;
    RKAnimTag* m_tags = nullptr;
    std::int32_t m_frameCount = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_tagCount = 0;
    std::int32_t m_tableCount = 0;
    RKBitmapTable** m_tables = nullptr; // by bitmap-file id; 0 stays null
    std::int32_t m_xDivisor = 1;
    std::int32_t m_xMultiplier = 1;
    std::int32_t m_yDivisor = 1;
    std::int32_t m_yMultiplier = 1;

    // Kept for the walk over commands: the record count and where the
    // command words end.
    std::int32_t m_recordCount = 0;
    const std::int16_t* m_commandsEnd = nullptr;

protected:
    RKAnim() = default;
    ~RKAnim() override = default;

private:
    // The animation at the file's "ANM:" block and its bitmap tables.
    static RKAnim* ReadFile(RKBFile& file, const char* fileName);
    // Calls visit for every command of record's list, up to its end.
    template <typename Visit> void ForEachCommand(const RKAnimFrame& record, Visit&& visit) const;
    void PreloadRecord(const RKAnimFrame& record, bool load);
};
