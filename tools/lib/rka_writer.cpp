/*
 * Turns an animation held in memory into a block file. The builders each return one command as
 * 16-bit words with the opcode first, and callers join them with Append into a frame's list.
 * WriteRka lays all the lists end to end, remembers where each starts, and only then writes the
 * header, index, frame records, tags and command words, since the header holds the size of the
 * command area.
 */
#include "tools/lib/rka_writer.h"

#include "tools/lib/bfile_writer.h"

namespace writers {

namespace {

std::vector<std::int16_t> Words(std::initializer_list<int> words)
{
    std::vector<std::int16_t> out;
    for (int w : words)
        out.push_back(static_cast<std::int16_t>(w));
    return out;
}

} // namespace

std::vector<std::int16_t> RkaBitmap(int table, int index, int x, int y, int flags)
{
    return Words({kRKAnimBitmap, table, index, x, y, flags});
}

std::vector<std::int16_t> RkaRect(int x, int y, int width, int height, int outline, int fill, bool filled)
{
    // The fill colour and the filled flag share the last word, so the colour is cut to 15 bits
    // before the flag is added: a fill of 0x8005 goes in as 0x0005.
    return Words({kRKAnimRect, x, y, width, height, outline, (fill & 0x7FFF) | (filled ? kRKAnimFilled : 0)});
}

std::vector<std::int16_t> RkaLine(int x1, int y1, int x2, int y2, int colour)
{
    return Words({kRKAnimLine, x1, y1, x2, y2, colour});
}

std::vector<std::int16_t> RkaSound(int id)
{
    return Words({kRKAnimSound, id});
}

std::vector<std::int16_t> RkaSoundEx(int id, int priority, int flags)
{
    return Words({kRKAnimSoundEx, id, priority, flags});
}

std::vector<std::int16_t> RkaStopSound(int id)
{
    return Words({kRKAnimStopSound, id});
}

void Append(std::vector<std::int16_t>& to, const std::vector<std::int16_t>& words)
{
    to.insert(to.end(), words.begin(), words.end());
}

bool WriteRka(const std::string& hostPath, const RkaFile& anim)
{
    std::vector<std::int16_t> commands;
    std::vector<std::uint32_t> offsets;
    for (const RkaFrame& f : anim.frames) {
        // Offsets count 16-bit words from the start of the command area, not bytes: with end words
        // on, a first list of 5 words puts the second frame at 6.
        offsets.push_back(static_cast<std::uint32_t>(commands.size()));
        Append(commands, f.commands);
        if (anim.endLists)
            commands.push_back(kRKAnimEndFrame);
    }
    if (anim.endLists)
        commands.push_back(kRKAnimEndAll);
    const auto commandBytes = static_cast<std::uint32_t>(2 * commands.size());

    ByteWriter anm;
    anm.U8('R').U8('K').I16(anim.version);
    anm.I16(static_cast<std::int16_t>(anim.index.size())).I16(static_cast<std::int16_t>(anim.frames.size()));
    anm.I16(static_cast<std::int16_t>(anim.tags.size()));
    // The size field is 32 bits wide from version 1005 on; the older form keeps just the low 16
    // bits of it.
    if (anim.version >= 1005)
        anm.U32(commandBytes);
    else
        anm.U16(static_cast<std::uint16_t>(commandBytes));
    anm.U16(anim.width).U16(anim.height);
    if (anim.version >= 1002)
        anm.U16(0).U16(0).U16(0);
    for (std::uint16_t i : anim.index)
        anm.U16(i);
    for (std::size_t i = 0; i < anim.frames.size(); ++i) {
        const RkaFrame& f = anim.frames[i];
        // Offsets keep their low 16 bits; the reader counts the wraps.
        anm.I16(f.x).I16(f.y).I16(f.width).I16(f.height).U16(static_cast<std::uint16_t>(offsets[i]));
        if (anim.version >= 1002)
            anm.U16(0);
    }
    for (const RKAnimTag& t : anim.tags)
        anm.U16(t.firstFrame).U16(t.id);
    for (std::int16_t w : commands)
        anm.I16(w);

    BlockFileWriter out;
    out.Open(hostPath);
    out.Leaf("ANM:", anm);
    if (!anim.bitmapFiles.empty()) {
        ByteWriter names;
        names.U16(static_cast<std::uint16_t>(anim.bitmapFiles.size()));
        for (const auto& [id, name] : anim.bitmapFiles)
            names.U16(id).CString(name);
        out.Leaf("TAG:", names);
    }
    return out.Close();
}

} // namespace writers
