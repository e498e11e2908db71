/*
 * Loads animation files and plays their frames. A frame number leads, directly or through an
 * index, to a record with a rectangle and a pointer into one shared array of 16-bit command words.
 * ForEachCommand walks that array for both RunCommands, which draws and plays sounds, and
 * PreloadRecord, which loads or unloads what the commands name. Bitmaps come from tables found by
 * id beside the animation file. Drawing goes to g_RKCurrentBuffer, so that must be set before a
 * frame is drawn.
 */
#include "rigkit/anim.h"

#include "rigkit/bfile.h"
#include "rigkit/bitmap.h"
#include "rigkit/buffer.h"
#include "rigkit/byteorder.h"
#include "rigkit/lasterror.h"
#include "rigkit/memory.h"
#include "rigkit/names.h"
#include "rigkit/path.h"
#include "rigkit/sound.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Words of each command, by number; 0 for numbers that end a list.
constexpr int kCommandWords[] = {1, 1, 6, 7, 6, 2, 2, 6, 4};

// A result of 0 means the length is unknown. The loops over the command words must stop there,
// since they cannot tell where the next command starts.
int CommandWords(std::int16_t command)
{
    return command >= 0 && command < 9 ? kCommandWords[command] : 0;
}

// A bitmap file beside the animation: a plain name, no way out of its folder.
bool IsPlainFileName(const char* name)
{
    // An empty name is refused as well, which lets ReadFile pass over ids that have no name.
    return *name && std::strcmp(name, "..") != 0 && !std::strpbrk(name, "\\/:|");
}

// Rounds v up to a multiple of to, so 10 with 8 becomes 16 and 16 stays 16.
std::size_t AlignUp(std::size_t v, std::size_t to)
{
    return (v + to - 1) / to * to;
}

} // namespace

// A file that is already loaded is shared by adding a reference; it is read from disk only when no
// RKAnim is found under its name.
RKAnim* RKAnim::Load(const char* fileName)
{
    if (auto* loaded = dynamic_cast<RKAnim*>(RKResource::Find(fileName))) {
        loaded->AdjustRefs(1);
        return loaded;
    }
    RKBFile file;
    if (!file.Open(fileName, "rb") || !file.FindBlock("ANM:", 1))
        return nullptr;
    return ReadFile(file, fileName);
}

// Reads the header, checks its sizes, makes one allocation for all arrays and registers the object
// before filling them. Bitmap tables come last. A damaged header or array makes the load fail,
// while a bitmap file that does not load only leaves its table null.
RKAnim* RKAnim::ReadFile(RKBFile& file, const char* fileName)
{
    // The end of the block, against which the command size claimed by the header is checked before
    // memory is allocated.
    const auto blockEnd = static_cast<std::uint32_t>(file.Tell()) + file.BlockLength();
    RKFieldReader in{file};
    char magic[2] = {};
    if (file.Read(magic, 2) != 2 || magic[0] != 'R' || magic[1] != 'K')
        return nullptr;
    const std::int16_t version = in.I16();
    const std::int16_t indexCount = in.I16();
    const std::int16_t recordCount = in.I16();
    const std::int16_t tagCount = in.I16();
    if (!in.ok)
        return nullptr;
    if (version > kRKAnimVersion) {
        g_RKLastError = RKERR_FILE;
        return nullptr;
    }
    // From version 1005 on the size has 32 bits; reading the wrong width would shift every field
    // after it.
    const std::uint32_t commandBytes = version >= 1005 ? in.U32() : in.U16();
    const std::uint16_t width = in.U16();
    const std::uint16_t height = in.U16();
    if (version >= 1002)
        in.Skip(6);
    const auto at = static_cast<std::uint32_t>(std::max(file.Tell(), 0));
    // The position is compared with blockEnd first, because the unsigned subtraction after it
    // would wrap if the position were larger.
    if (!in.ok || indexCount < 0 || recordCount < 0 || tagCount < 0 || at > blockEnd
        || commandBytes > blockEnd - at)
        return nullptr;

    // All arrays share one block in the order index, frames, tags, commands. The frames need
    // aligning after the 2-byte index entries: with an alignment of 8, three entries take 6 bytes
    // and the frames start at 8.
    const std::size_t indexAt = 0;
    const std::size_t framesAt = AlignUp(indexAt + 2u * indexCount, alignof(RKAnimFrame));
    const std::size_t tagsAt = framesAt + sizeof(RKAnimFrame) * recordCount;
    // One tag more than the file holds is reserved. The zero-filled allocation gives it id 0,
    // which ends the searches in TagFirstFrame and TagFrameCount.
    const std::size_t commandsAt = tagsAt + sizeof(RKAnimTag) * (tagCount + 1u);
    const std::size_t words = commandBytes / 2u;
    const std::size_t total = commandsAt + 2u * words + 2u;
    auto* data = static_cast<std::uint8_t*>(RKAlloc(static_cast<std::uint32_t>(total), kRKAllocZeroFill));
    if (!data)
        return nullptr;
    auto* anim = new RKAnim;
    anim->m_data = data;
    anim->m_index = indexCount ? reinterpret_cast<std::uint16_t*>(data + indexAt) : nullptr;
    anim->m_frames = reinterpret_cast<RKAnimFrame*>(data + framesAt);
    anim->m_tags = reinterpret_cast<RKAnimTag*>(data + tagsAt);
    auto* commands = reinterpret_cast<std::int16_t*>(data + commandsAt);
    anim->m_commandsEnd = commands + words;
    anim->m_recordCount = recordCount;
    // With an index, its length is the number of frames and several frames may share a record.
    // Without one, each record is a frame.
    anim->m_frameCount = indexCount ? indexCount : recordCount;
    anim->m_width = width;
    anim->m_height = height;
    anim->m_tagCount = tagCount;
    // Until registration succeeds, a failure is undone by hand; after it, failures go through
    // Delete.
    if (!anim->Register(fileName)) {
        RKFree(data);
        delete anim;
        return nullptr;
    }

    bool ok = true;
    for (int i = 0; i < indexCount; ++i) {
        anim->m_index[i] = in.U16();
        // Record uses these entries without a check of its own, so one that is out of range must
        // fail the load.
        ok = ok && anim->m_index[i] < recordCount;
    }
    std::uint32_t previous = 0;
    std::uint32_t wrap = 0;
    for (int i = 0; i < recordCount; ++i) {
        RKAnimFrame& f = anim->m_frames[i];
        f.x = in.I16();
        f.y = in.I16();
        f.width = in.I16();
        f.height = in.I16();
        const std::uint16_t offset = in.U16();
        if (version >= 1002)
            in.Skip(2);
        // Offsets are 16 bits and ascend: a smaller one has wrapped.
        if (i > 0 && offset < previous)
            wrap += 65536;
        previous = offset;
        // Offsets count words from the start of the command array. Offsets of 65000 and then 100
        // give words 65000 and 65636.
        const std::uint32_t word = wrap + offset;
        ok = ok && word <= words;
        // Clamping keeps the pointer within the array even for a bad offset, which is refused only
        // after the reading is done. An offset equal to words is accepted and gives a frame
        // without commands.
        f.commands = commands + std::min<std::size_t>(word, words);
    }
    for (int i = 0; i < tagCount; ++i) {
        anim->m_tags[i].firstFrame = in.U16();
        anim->m_tags[i].id = in.U16();
    }
    for (std::size_t i = 0; i < words; ++i)
        commands[i] = in.I16();
    // Read errors and range errors are gathered up to here, so nothing follows an index or a
    // command pointer before they have been judged.
    if (!in.ok || !ok) {
        anim->Delete();
        return nullptr;
    }
    if (version < 1002) {
        // Older files had the two mirror bits the other way round.
        for (std::size_t i = 0; i < words;) {
            // This walk covers the commands of all records in one pass, so it goes on past the end
            // of a frame and stops at the end of all, an unknown command or a cut-off one.
            const int size = CommandWords(commands[i]);
            if (size == 0 || commands[i] == kRKAnimEndAll || i + size > words)
                break;
            std::int16_t& drawFlags = commands[i + 5];
            // Exclusive or with 3 turns 1 into 2 and 2 into 1. For 0 and 3 the order of the bits
            // makes no difference, so they stay.
            if (commands[i] == kRKAnimBitmap && drawFlags != 0 && drawFlags != 3)
                drawFlags ^= 3;
            i += size;
        }
    }

    // The bitmap files by id, through a name list of their own.
    RKNameTable::Clear(kRKNamesAnimTags);
    std::vector<std::string> names;
    if (file.FindBlock("TAG:", 1) && RKNameTable::Load(kRKNamesAnimTags, &file, nullptr) > 0) {
        std::uint32_t largest = 0;
        if (const char** listed = RKNameTable::ListNames(kRKNamesAnimTags)) {
            for (const char** n = listed; *n; ++n)
                largest = std::max(largest, RKNameTable::GetId(kRKNamesAnimTags, *n));
            RKFree(listed);
        }
        // Ids index the vector directly, so it needs one entry more than the largest id. Entry 0
        // and unused ids stay empty.
        names.resize(largest + 1);
        for (std::uint32_t id = 1; id <= largest; ++id)
            if (const char* name = RKNameTable::GetName(kRKNamesAnimTags, id))
                names[id] = name;
    }
    // The names were copied into strings above, so the shared list can be emptied for the next
    // animation.
    RKNameTable::Clear(kRKNamesAnimTags);
    anim->m_tableCount = static_cast<std::int32_t>(names.size());
    if (!names.empty()) {
        anim->m_tables = static_cast<RKBitmapTable**>(
            RKAlloc(static_cast<std::uint32_t>(names.size() * sizeof(RKBitmapTable*)), kRKAllocZeroFill));
        if (!anim->m_tables) {
            // The count goes back to 0 because Delete would otherwise index the null array.
            anim->m_tableCount = 0;
            anim->Delete();
            return nullptr;
        }
    }
    std::string folder = anim->GetPath();
    // Keeps everything up to the last separator: "art/run" becomes "art/". If there is none, npos
    // + 1 wraps to 0 and the folder is empty.
    folder.resize(folder.find_last_of("\\/") + 1);
    for (std::size_t id = 1; id < names.size(); ++id)
        if (IsPlainFileName(names[id].c_str()))
            anim->m_tables[id]
                = RKBitmapTable::Load((folder + names[id]).c_str(), RKBitmapTable::s_animFlags);
    return anim;
}

// Frees nothing and returns false when Remove refuses. After true the object is gone, along with
// the frames, tags and commands that lived in its data block.
bool RKAnim::Delete()
{
    if (!Remove())
        return false;
    for (std::int32_t id = 0; id < m_tableCount; ++id)
        if (m_tables[id])
            m_tables[id]->Delete();
    RKFree(m_tables);
    RKFree(m_data);
    delete this;
    return true;
}

// RunCommands does its drawing and its sounds through this and the small methods below. The buffer
// is looked up at each call, so a change of the current buffer takes effect at once.
void RKAnim::Draw(const RKBitmap* bitmap, int x, int y, int flags)
{
    g_RKCurrentBuffer->Draw(bitmap, x, y, static_cast<std::uint32_t>(flags));
}

void RKAnim::DrawScaled(const RKBitmap* bitmap, int x, int y, int width, int height, int flags)
{
    g_RKCurrentBuffer->DrawScaled(bitmap, x, y, width, height, static_cast<std::uint32_t>(flags));
}

void RKAnim::DrawRect(const std::int32_t* rect)
{
    g_RKCurrentBuffer->DrawRect(rect);
}

void RKAnim::DrawLine(const std::int32_t* line)
{
    g_RKCurrentBuffer->DrawLine(line);
}

void RKAnim::PlaySound(int sound, int priority, int flags, int pan, int volume, int frequency)
{
    RKSound::Play(sound, priority, flags, pan, volume, frequency);
}

void RKAnim::StopSound(int sound)
{
    RKSound::Stop(sound);
}

// Turns a frame number into its record. With the index {0, 1, 0}, frame 2 uses record 0. Numbers
// outside the animation give null, which callers must test.
const RKAnimFrame* RKAnim::Record(std::int32_t frame) const
{
    if (frame < 0 || frame >= m_frameCount)
        return nullptr;
    return &m_frames[m_index ? m_index[frame] : frame];
}

// Places the record inside the animation and runs its commands. Only the offset within the
// animation is scaled, not x and y. A zero scale factor is refused, as a divisor of 0 could not be
// used.
bool RKAnim::DrawFrame(std::int32_t frame, int x, int y, int flags)
{
    const RKAnimFrame* record = Record(frame);
    if (!record || !m_xDivisor || !m_xMultiplier || !m_yDivisor || !m_yMultiplier)
        return false;
    // Mirrors the record within the whole animation. In a width of 100, a record 30 wide at 10
    // moves to 60.
    int fx = flags & 1 ? m_width - record->width - record->x : record->x;
    int fy = flags & 2 ? m_height - record->height - record->y : record->y;
    // Multiplying before dividing keeps the fraction until the end: 60 at 1 to 2 becomes 30,
    // whereas 1 / 2 on its own would be 0.
    if (m_xMultiplier != m_xDivisor)
        fx = fx * m_xMultiplier / m_xDivisor;
    if (m_yMultiplier != m_yDivisor)
        fy = fy * m_yMultiplier / m_yDivisor;
    RunCommands(*record, x + fx, y + fy, flags);
    return true;
}

// Calls visit for each command up to the end of the frame, an unknown number or a command that
// would run past the array. A visitor may therefore read all words of its command without
// checking.
template <typename Visit> void RKAnim::ForEachCommand(const RKAnimFrame& record, Visit&& visit) const
{
    for (const std::int16_t* w = record.commands; w && w < m_commandsEnd;) {
        const int size = CommandWords(*w);
        if (*w == kRKAnimEndFrame || *w == kRKAnimEndAll || size == 0 || size > m_commandsEnd - w)
            return;
        visit(w);
        w += size;
    }
}

// Coordinates in the commands are relative to the record, so mirroring here uses its width and
// height, while DrawFrame has already mirrored the record itself.
void RKAnim::RunCommands(const RKAnimFrame& record, int x, int y, int flags)
{
    const int W = record.width;
    const int H = record.height;
    auto sx = [&](int v) { return m_xMultiplier != m_xDivisor ? v * m_xMultiplier / m_xDivisor : v; };
    auto sy = [&](int v) { return m_yMultiplier != m_yDivisor ? v * m_yMultiplier / m_yDivisor : v; };
    const bool scaled = m_xMultiplier != m_xDivisor || m_yMultiplier != m_yDivisor;
    ForEachCommand(record, [&](const std::int16_t* w) {
        switch (w[0]) {
        case kRKAnimBitmap: {
            // Id 0 is never a bitmap, and a table may be null because its file did not load. The
            // return leaves only this command; the walk goes on with the next.
            if (w[1] < 1 || w[1] >= m_tableCount || !m_tables[w[1]])
                return;
            const RKBitmap* bitmap = m_tables[w[1]]->Get(w[2]);
            if (!bitmap)
                return;
            // A bitmap 10 wide at 5 in a record of 30 moves to 15. Its own width is subtracted
            // because the position is that of its near edge.
            const int bx = flags & 1 ? W - w[3] - bitmap->width : w[3];
            const int by = flags & 2 ? H - bitmap->height - w[4] : w[4];
            if (scaled)
                DrawScaled(
                    bitmap, x + sx(bx), y + sy(by), sx(bitmap->width), sy(bitmap->height), w[5] ^ flags);
            else
                Draw(bitmap, x + bx, y + by, w[5] ^ flags);
            return;
        }
        case kRKAnimRect: {
            const int rx = flags & 1 ? W - w[1] - w[3] : w[1];
            const int ry = flags & 2 ? H - w[2] - w[4] : w[2];
            const std::int32_t rect[4] = {x + sx(rx), y + sy(ry), sx(w[3]), sy(w[4])};
            const auto fill = static_cast<std::uint16_t>(w[6]);
            const auto outline = static_cast<std::uint16_t>(w[5]);
            const bool filled = fill & kRKAnimFilled;
            // A filled rectangle is painted in the low 15 bits of its fill word; otherwise only
            // the outline colour is used.
            const std::uint16_t colour = filled ? fill & 0x7FFF : outline;
            RKBuffer& b = *g_RKCurrentBuffer;
            // The fill flag belongs to the buffer and is shared with other drawing, so it is noted
            // here and put back after the rectangle.
            const std::uint32_t wasFilled = b.m_flags & RKB_FILLED;
            const std::uint32_t wasColour = b.m_colour;
            if (filled)
                b.SetFlags(RKB_FILLED);
            else
                b.ClearFlags(RKB_FILLED);
            b.SetColor(colour);
            DrawRect(rect);
            // Held against the colour as the command gives it: a 16-bit
            // buffer stores its colours converted, never equal to a word.
            if (filled && outline != colour) {
                b.ClearFlags(RKB_FILLED);
                b.SetColor(outline);
                DrawRect(rect);
            }
            if (wasFilled)
                b.SetFlags(RKB_FILLED);
            else
                b.ClearFlags(RKB_FILLED);
            b.SetColor(wasColour);
            return;
        }
        case kRKAnimLine: {
            // End points have no width to subtract: in a record of 30, x = 5 becomes 25.
            const int x1 = flags & 1 ? W - w[1] : w[1];
            const int y1 = flags & 2 ? H - w[2] : w[2];
            const int x2 = flags & 1 ? W - w[3] : w[3];
            const int y2 = flags & 2 ? H - w[4] : w[4];
            const std::int32_t line[4] = {x + sx(x1), y + sy(y1), x + sx(x2), y + sy(y2)};
            const std::uint32_t wasColour = g_RKCurrentBuffer->SetColor(static_cast<std::uint16_t>(w[5]));
            DrawLine(line);
            g_RKCurrentBuffer->SetColor(wasColour);
            return;
        }
        case kRKAnimSound:
            PlaySound(w[1], 1, 0, 0, -1, 0);
            return;
        case kRKAnimSoundEx:
            PlaySound(w[1], w[2], w[3], 0, -1, 0);
            return;
        case kRKAnimStopSound:
            StopSound(w[1]);
            return;
        default:
            return;
        }
    });
}

// The id -1 gives the frame count, one past the last frame. An id that is not found ends at the
// closing zero tag and gives its first frame, 0.
std::int32_t RKAnim::TagFirstFrame(std::int32_t id) const
{
    if (id == -1)
        return m_frameCount;
    const RKAnimTag* t = m_tags;
    while (t->id != 0 && t->id != id)
        ++t;
    return t->firstFrame;
}

std::int32_t RKAnim::TagFrameCount(std::int32_t id) const
{
    if (id == -1)
        return m_frameCount;
    for (const RKAnimTag* t = m_tags; t->id != 0; ++t) {
        if (t->id != id)
            continue;
        // A tag runs up to the first frame of the next one, or to the end of the animation for the
        // last. Tags at 0 and 12 in 20 frames have 12 and 8 frames. This relies on the tags being
        // stored in frame order.
        const std::int32_t end = t[1].id != 0 ? t[1].firstFrame : m_frameCount;
        return end - t->firstFrame;
    }
    return 0;
}

// Gives the stored rectangle, without scaling or mirroring. When it returns false, the outputs are
// left as they were.
bool RKAnim::GetFrameRect(std::int32_t frame, int* x, int* y, int* w, int* h) const
{
    if (frame == kRKAnimAllFrames) {
        int left = 0;
        int top = 0;
        // The union starts from the animation's own size, so it can grow but not shrink. In a
        // width of 100, a frame at -5 gives left -5 and a width of 105.
        int right = m_width;
        int bottom = m_height;
        for (std::int32_t i = 0; i < m_frameCount; ++i) {
            const RKAnimFrame& f = *Record(i);
            left = std::min<int>(left, f.x);
            top = std::min<int>(top, f.y);
            right = std::max(right, f.x + f.width);
            bottom = std::max(bottom, f.y + f.height);
        }
        *x = left;
        *y = top;
        *w = right - left;
        *h = bottom - top;
        return true;
    }
    const RKAnimFrame* f = Record(frame);
    if (!f)
        return false;
    *x = f->x;
    *y = f->y;
    *w = f->width;
    *h = f->height;
    return true;
}

// Follows the same commands as RunCommands but only loads or unloads what they name. Get is called
// for its loading, and its result is dropped.
void RKAnim::PreloadRecord(const RKAnimFrame& record, bool load)
{
    ForEachCommand(record, [&](const std::int16_t* w) {
        if (w[0] == kRKAnimBitmap && w[1] >= 1 && w[1] < m_tableCount && m_tables[w[1]]) {
            if (load)
                m_tables[w[1]]->Get(w[2]);
            else
                m_tables[w[1]]->Unload(w[2]);
        } else if (w[0] == kRKAnimSound || w[0] == kRKAnimSoundEx) {
            if (load)
                RKSound::Load(w[1]);
            else
                RKSound::Unload(w[1]);
        }
    });
}

// For all frames the tables are asked for everything with -1, and sounds are not touched. A single
// frame loads its sounds as well as its bitmaps.
void RKAnim::Preload(std::int32_t frame)
{
    if (frame == kRKAnimAllFrames) {
        for (std::int32_t id = 1; id < m_tableCount; ++id)
            if (m_tables[id])
                m_tables[id]->Get(-1);
    } else if (const RKAnimFrame* record = Record(frame)) {
        PreloadRecord(*record, true);
    }
}

// Unloading one frame does not check whether other frames use the same bitmaps or sounds.
void RKAnim::Unload(std::int32_t frame)
{
    if (frame == kRKAnimAllFrames) {
        for (std::int32_t id = 1; id < m_tableCount; ++id)
            if (m_tables[id])
                m_tables[id]->Unload(-1);
    } else if (const RKAnimFrame* record = Record(frame)) {
        PreloadRecord(*record, false);
    }
}
