/*
 * Checks that animation files written by the tests load, draw and play as their command lists say.
 * The writers put small files into the fixture's folder, RKAnim::Load reads them, and the tests
 * look at frames, tags, bitmap tables and damaged input. Drawing is checked in two ways: a
 * recording subclass notes each operation as text, and real buffers are probed pixel by pixel. The
 * list of loaded resources, the animation flags and the current buffer are shared by the whole
 * process, so a test that changes one has to put it back.
 */
#include "rigkit/anim.h"

#include "rigkit/bitmap.h"
#include "rigkit/buffer.h"
#include "rigkit/byteorder.h"
#include "rigkit/lasterror.h"
#include "rigkit/palette.h"
#include "tests/rigkit/buffer_image.h"
#include "tests/rigkit/resource_dir.h"
#include "tools/lib/bfile_writer.h"
#include "tools/lib/bitmap_writer.h"
#include "tools/lib/image.h"
#include "tools/lib/rka_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

class AnimTest : public ResourceDirTest {
protected:
    // Four 16-bit bitmaps, bitmap i i + 2 pixels square.
    void WriteBitmaps(const std::string& name)
    {
        // Size and content both depend on i, so the bitmaps can be told apart. Bitmap 3 is 5
        // pixels square and holds 2 * 5 * 5 = 50 bytes of 0x43.
        writers::BitmapFile file;
        for (int i = 0; i < 4; ++i) {
            writers::BitmapPicture p;
            p.width = p.height = i + 2;
            p.pixels.assign(
                static_cast<std::size_t>(2 * p.width * p.height), static_cast<std::uint8_t>(0x40 + i));
            file.bitmaps.push_back(p);
        }
        ASSERT_TRUE(writers::WriteBitmapFile(HostPath(name), file));
    }
    RKAnim* Write(const std::string& name, const writers::RkaFile& anim)
    {
        // An ASSERT cannot stand in a function that returns a value, so a failed write is only
        // noted here and the load that follows is expected to return null. Callers check the
        // pointer before they use it.
        EXPECT_TRUE(writers::WriteRka(HostPath(name), anim));
        return RKAnim::Load(name.c_str());
    }
    // Three frames over one table: frame 0 bitmap 0 and a rectangle, frame 1
    // bitmaps 1 and 3 and a sound, frame 2 a line; two tags.
    static writers::RkaFile ThreeFrames()
    {
        writers::RkaFile anim;
        anim.width = 100;
        anim.height = 60;
        // The position may be negative, and no frame has to lie inside the 100 x 60 of the
        // animation. Frame 0 starts at x -10, and frame 1 reaches down to 70.
        writers::RkaFrame a{-10, 5, 50, 20, writers::RkaBitmap(1, 0, 0, 0, 0)};
        writers::Append(a.commands, writers::RkaRect(1, 2, 10, 8, 0x7FFF, 0x001F, true));
        writers::RkaFrame b{20, 0, 30, 70, writers::RkaBitmap(1, 1, 4, 4, 1)};
        writers::Append(b.commands, writers::RkaSoundEx(3001, 2, 0));
        writers::Append(b.commands, writers::RkaBitmap(1, 3, 0, 0, 2));
        writers::RkaFrame c{0, 0, 100, 60, writers::RkaLine(0, 0, 99, 59, 0x7C00)};
        anim.frames = {a, b, c};
        // Each tag gives its first frame and then its id. Tag 7 covers frame 0, and tag 9 covers
        // frames 1 and 2.
        anim.tags = {{0, 7}, {1, 9}};
        anim.bitmapFiles = {{1, "tiles.rkb"}};
        return anim;
    }
};

TEST_F(AnimTest, WriterMadeAnimation_FramesTagsAndItsBitmapTable)
{
    WriteBitmaps("tiles.rkb");
    RKAnim* anim = Write("three.rka", ThreeFrames());
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->FrameCount(), 3);
    EXPECT_EQ(anim->m_width, 100);
    // Tables are indexed by id, so the single id 1 needs two slots and slot 0 stays null.
    EXPECT_EQ(anim->m_tableCount, 2);
    ASSERT_NE(anim->m_tables[1], nullptr);
    EXPECT_EQ(anim->m_tables[0], nullptr);
    EXPECT_EQ(anim->m_tables[1], RKBitmapTable::Load("tiles.rkb", 0)) << "the table beside the animation";
    // The load in the line above returned the table already in memory and added a reference to it.
    // Giving that one back leaves the animation as the only holder; otherwise the resource list
    // would not be empty at the end of the test.
    anim->m_tables[1]->Delete();

    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(anim->GetFrameRect(1, &x, &y, &w, &h));
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({20, 0, 30, 70}));
    // The left edge is the smallest x, -10, and the right edge the largest, 100, so the width is
    // 110. The bottom is 70 from frame 1, while the top stays 0.
    ASSERT_TRUE(anim->GetFrameRect(kRKAnimAllFrames, &x, &y, &w, &h));
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({-10, 0, 110, 70}))
        << "the animation's rectangle grown by every frame";
    EXPECT_FALSE(anim->GetFrameRect(3, &x, &y, &w, &h));
    EXPECT_FALSE(anim->GetFrameRect(-1, &x, &y, &w, &h));

    EXPECT_EQ(anim->TagFirstFrame(9), 1);
    EXPECT_EQ(anim->TagFrameCount(7), 1);
    EXPECT_EQ(anim->TagFrameCount(9), 2) << "the last tag runs to the frame count";
    // For the id -1 both functions give the frame count, which is different from the 0 they give
    // for an id that is not in the list.
    EXPECT_EQ(anim->TagFirstFrame(-1), 3);
    EXPECT_EQ(anim->TagFrameCount(-1), 3);
    EXPECT_EQ(anim->TagFrameCount(8), 0);
    EXPECT_EQ(anim->TagFirstFrame(8), 0) << "the entry that ends the list";

    RKBitmapTable* table = anim->m_tables[1];
    // Frame 1 names bitmaps 1 and 3, and its sound command lies between the two. Finding bitmap 3
    // loaded shows that the walk steps over that command by its right length.
    anim->Preload(1);
    EXPECT_NE(table->m_bitmaps[1].pixels, nullptr);
    EXPECT_NE(table->m_bitmaps[3].pixels, nullptr);
    anim->Unload(1);
    EXPECT_EQ(table->m_bitmaps[1].pixels, nullptr);
    anim->Preload(kRKAnimAllFrames);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(table->m_bitmaps[i].pixels, nullptr) << i;
    anim->Unload(kRKAnimAllFrames);
    EXPECT_EQ(table->m_bitmaps[0].pixels, nullptr);

    EXPECT_FALSE(anim->DrawFrame(-1, 0, 0, 0));
    EXPECT_FALSE(anim->DrawFrame(3, 0, 0, 0));
    // A second load of the same name returns the same object with one more reference. That is why
    // the first Delete returns false and only the second one destroys it.
    EXPECT_EQ(RKAnim::Load("three.rka"), anim);
    EXPECT_FALSE(anim->Delete());
    EXPECT_TRUE(anim->Delete());
    EXPECT_EQ(g_RKResources, nullptr) << "its bitmap table went with it";
}

TEST_F(AnimTest, AnimFlags_GiveTheTablesTheirFlags)
{
    WriteBitmaps("tiles.rkb");
    const std::uint32_t before = RKBitmapTable::SetAnimFlags(kRKBitmapOnDemand);
    RKAnim* anim = Write("three.rka", ThreeFrames());
    // The flags hold for every animation loaded afterwards, so they go back right after the load
    // and before the assertion, which could leave the test early. The call returns the value it
    // replaces, and that is checked on the way.
    EXPECT_EQ(RKBitmapTable::SetAnimFlags(before), kRKBitmapOnDemand);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->m_tables[1]->m_flags, kRKBitmapOnDemand);
    anim->Preload(0);
    EXPECT_NE(anim->m_tables[1]->m_bitmaps[0].pixels, nullptr);
    EXPECT_EQ(anim->m_tables[1]->m_bitmaps[1].pixels, nullptr) << "on demand: only what frame 0 names";
    EXPECT_TRUE(anim->Delete());
}

TEST_F(AnimTest, FrameIndex_AndWithoutOne)
{
    writers::RkaFile file = ThreeFrames();
    // Without bitmap files the animation loads on its own, with no table to be found beside it.
    file.bitmapFiles.clear();
    RKAnim* plain = Write("plain.rka", file);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Record(2), &plain->m_frames[2]) << "frame n is record n";
    EXPECT_TRUE(plain->Delete());
    // With an index, the number of frames is the number of entries: five frames over three
    // records. Frame 3 reads entry 3, which is 1, and so uses record 1; frame 5 is past the
    // entries and gives null.
    file.index = {2, 2, 0, 1, 0};
    RKAnim* indexed = Write("indexed.rka", file);
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(indexed->FrameCount(), 5);
    EXPECT_EQ(indexed->Record(1), &indexed->m_frames[2]);
    EXPECT_EQ(indexed->Record(3), &indexed->m_frames[1]);
    EXPECT_EQ(indexed->Record(5), nullptr);
    EXPECT_TRUE(indexed->Delete());
}

TEST_F(AnimTest, OlderVersions_MirrorBitsExchangedBelow1002)
{
    for (std::int16_t version : {1001, 1002, 1004}) {
        SCOPED_TRACE(version);
        writers::RkaFile file = ThreeFrames();
        file.version = version;
        file.bitmapFiles.clear();
        RKAnim* anim = Write("v" + std::to_string(version) + ".rka", file);
        ASSERT_NE(anim, nullptr);
        const std::int16_t* b = anim->Record(1)->commands;
        EXPECT_EQ(b[0], kRKAnimBitmap);
        // A bitmap command takes six words with its flags last, so the first one's flags are word
        // 5. Its 1 becomes 2 when the version is below 1002 and stays as it is from 1002 on.
        EXPECT_EQ(b[5], version < 1002 ? 2 : 1);
        // The second bitmap command starts after six words of bitmap and four of sound, which puts
        // its flags at word 15. It was written with 2, the other half of the exchange.
        EXPECT_EQ(b[6 + 4 + 5], version < 1002 ? 1 : 2);
        EXPECT_EQ(anim->Record(0)->commands[5], 0) << "0 stays";
        EXPECT_TRUE(anim->Delete());
    }
    writers::RkaFile newer = ThreeFrames();
    newer.version = 1006;
    // Cleared first, so the error seen after the refused load comes from that load and not from an
    // earlier one.
    g_RKLastError = RKERR_NONE;
    EXPECT_EQ(Write("newer.rka", newer), nullptr);
    EXPECT_EQ(g_RKLastError, RKERR_FILE);
}

// Each frame has 1166 rectangles of 7 words and an end word, 8163 in all. Frame 9 therefore starts
// at word 73467, which 16 bits can only hold as 7931. The loader has to undo that wrap to find the
// frame's commands.
TEST_F(AnimTest, SeventyThousandCommandWords_WrappedOffsetsReachTheirCommands)
{
    writers::RkaFile file;
    file.width = 10;
    file.height = 10;
    for (int i = 0; i < 10; ++i) {
        writers::RkaFrame f{0, 0, 10, 10, {}};
        // Every rectangle carries its frame number as x, so the word after the command tells whose
        // list a pointer has reached. A wrapped offset that was taken as it stands would show a
        // smaller number.
        for (int n = 0; n < 1166; ++n)
            writers::Append(f.commands, writers::RkaRect(i, n, 1, 1, 0, 0, false));
        file.frames.push_back(f);
    }
    RKAnim* anim = Write("long.rka", file);
    ASSERT_NE(anim, nullptr);
    for (int i = 0; i < 10; ++i) {
        const std::int16_t* c = anim->Record(i)->commands;
        EXPECT_EQ(c - anim->Record(0)->commands, i * (1166 * 7 + 1));
        EXPECT_EQ(c[0], kRKAnimRect);
        EXPECT_EQ(c[1], i) << "frame " << i;
    }
    EXPECT_GT(anim->m_commandsEnd - anim->Record(0)->commands, 70000);
    EXPECT_TRUE(anim->Delete());
}

TEST_F(AnimTest, LastTagOfThirtyFrames_SixFrames)
{
    writers::RkaFile file;
    file.frames.assign(30, writers::RkaFrame{0, 0, 4, 4, {}});
    file.tags = {{0, 1}, {10, 2}, {24, 3}};
    RKAnim* anim = Write("thirty.rka", file);
    ASSERT_NE(anim, nullptr);
    // A tag runs up to the first frame of the next tag, so tag 2 has 24 - 10 = 14 frames. The last
    // tag has no next one and runs to the frame count, 30 - 24 = 6.
    EXPECT_EQ(anim->TagFrameCount(3), 6);
    EXPECT_EQ(anim->TagFrameCount(2), 14);
    EXPECT_EQ(anim->TagFirstFrame(3), 24);
    EXPECT_TRUE(anim->Delete());
}

TEST_F(AnimTest, TagNames_RepeatedIdsLoadAndNoNameLeavesItsFolder)
{
    WriteBitmaps("tiles.rkb");
    m_dir.Write("sub/x.rkb", "");
    writers::RkaFile file = ThreeFrames();
    // Id 1 appears twice, and only the first of its names has a file. The ids 3 to 5 have names
    // with a folder part or the parent folder itself, and their slots stay null while the
    // animation still loads. The largest id counts for the table size even though it gets no
    // table.
    file.bitmapFiles
        = {{1, "tiles.rkb"}, {1, "other.rkb"}, {3, "..\\tiles.rkb"}, {4, "sub/x.rkb"}, {5, ".."}};
    RKAnim* anim = Write("names.rka", file);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->m_tableCount, 6) << "the largest id + 1";
    EXPECT_NE(anim->m_tables[1], nullptr);
    for (int id : {2, 3, 4, 5})
        EXPECT_EQ(anim->m_tables[id], nullptr) << id;
    EXPECT_EQ(RKNameTable::ListNames(kRKNamesAnimTags), nullptr) << "the names' list is cleared after";
    EXPECT_TRUE(anim->Delete());
    // An empty list also shows that the repeated id 1 left no extra reference behind when the
    // animation was deleted.
    EXPECT_EQ(g_RKResources, nullptr);
}

TEST_F(AnimTest, ListWithoutAnEnd_StopsAtTheEndOfTheCommandWords)
{
    WriteBitmaps("tiles.rkb");
    writers::RkaFile file = ThreeFrames();
    file.endLists = false;
    // A bitmap command of six words cut to four. It lies at the very end of the command words, so
    // reading its missing words would go past the block.
    file.frames[2].commands = writers::RkaBitmap(1, 2, 0, 0, 0);
    file.frames[2].commands.resize(4); // cut inside the command
    // With on-demand tables a preload brings in only the bitmaps that a command really names.
    // Otherwise bitmap 2 could be loaded without its cut command having run, and the check would
    // say nothing.
    const std::uint32_t before = RKBitmapTable::SetAnimFlags(kRKBitmapOnDemand);
    RKAnim* anim = Write("open.rka", file);
    RKBitmapTable::SetAnimFlags(before);
    ASSERT_NE(anim, nullptr);
    // Frame 1's list has no end word either, so the walk goes on into frame 2's words. It meets
    // the cut command there and has to stop at the end of the block.
    anim->Preload(1);
    anim->Preload(2);
    EXPECT_EQ(anim->m_tables[1]->m_bitmaps[2].pixels, nullptr) << "a command cut by the end does not run";
    EXPECT_NE(anim->m_tables[1]->m_bitmaps[3].pixels, nullptr);
    EXPECT_TRUE(anim->DrawFrame(2, 0, 0, 3)) << "drawn up to the end of the words";
    EXPECT_TRUE(anim->Delete());
}

// Damaged files, each from a good one with one field changed.
TEST_F(AnimTest, Damaged_Refused)
{
    struct Case {
        const char* name;
        // Offsets count from the start of the block's data. A record begins with four 16-bit
        // values for its rectangle, so 24 + 8 is the command offset of the first record.
        std::size_t at; // byte inside "ANM:"'s data
        std::int16_t value;
    };
    // Header: magic 0, version 2, index count 4, records 6, tags 8, command
    // size 10 (u32), width 14, height 16, reserved 18; records from 24.
    const Case cases[] = {
        {"BadMagic", 0, 0x4B51},
        {"NegativeRecords", 6, -1},
        {"NegativeTags", 8, -2},
        {"NegativeIndex", 4, -3},
        {"IndexBeyondTheRecords", 4, 1},
        {"OffsetBeyondTheWords", 24 + 8, 2000},
        {"MoreCommandBytesThanTheBlock", 10, 0x7000},
    };
    writers::RkaFile file = ThreeFrames();
    file.bitmapFiles.clear();
    ASSERT_TRUE(writers::WriteRka(HostPath("good.rka"), file));
    const std::string good = m_dir.Read("good.rka");
    // The unchanged file has to load first. Only then does a refusal below come from the one
    // changed field. The file is deleted again so that the resource list is empty before the
    // damaged cases.
    RKAnim* ok = RKAnim::Load("good.rka");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->Delete());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        // The block's data follow an 8-byte header in the file. Values are stored low byte first,
        // so -1 is written as FF FF.
        const std::size_t at = 8 + c.at;
        bytes[at] = static_cast<char>(c.value & 0xFF);
        bytes[at + 1] = static_cast<char>((c.value >> 8) & 0xFF);
        // The changed count alone makes the loader expect one index entry ahead of the records.
        // The entry needs a value that is certainly out of range, and 9 is beyond the three
        // records.
        if (std::string(c.name) == "IndexBeyondTheRecords") {
            // One index entry naming record 9, in place of the first record's x.
            bytes[8 + 24] = 9;
            bytes[8 + 25] = 0;
        }
        m_dir.Write("bad.rka", bytes);
        EXPECT_EQ(RKAnim::Load("bad.rka"), nullptr);
        // A refused file must not leave a half-built animation in the list of loaded resources.
        EXPECT_EQ(g_RKResources, nullptr);
    }
}

} // namespace

namespace {

// An animation built in memory whose drawing and sound operations are
// recorded instead of reaching a buffer or a device.
class RecordingAnim : public RKAnim {
public:
    // The caller passes a frame without commands, since the words live in this object. As m_frame,
    // m_frames and m_commandsEnd point into the object's own members, it must stay where it is and
    // must not be copied.
    RecordingAnim(int width, int height, RKAnimFrame frame, std::vector<std::int16_t> commands)
        : m_words(std::move(commands))
        , m_frame(frame)
    {
        m_width = width;
        m_height = height;
        // The end word goes in before data() is taken, because adding to the vector may move its
        // storage and would leave the pointers dangling.
        m_words.push_back(kRKAnimEndFrame);
        m_frame.commands = m_words.data();
        m_frames = &m_frame;
        m_tags = &m_noTag;
        m_frameCount = m_recordCount = 1;
        m_commandsEnd = m_words.data() + m_words.size();
        // Making its own buffer the current one gives the commands a known colour and fill state
        // to change. The one before it is kept and comes back in the destructor.
        m_previous = RKBuffer::SetCurrent(&m_buffer);
    }
    ~RecordingAnim() override { RKBuffer::SetCurrent(m_previous); }
    void Draw(const RKBitmap* bitmap, int x, int y, int flags) override
    {
        m_calls.push_back("bitmap " + std::to_string(bitmap->width) + " at " + std::to_string(x) + ","
            + std::to_string(y) + " flags " + std::to_string(flags));
    }
    void DrawScaled(const RKBitmap*, int x, int y, int w, int h, int flags) override
    {
        m_calls.push_back("scaled " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w)
            + "x" + std::to_string(h) + " flags " + std::to_string(flags));
    }
    void DrawRect(const std::int32_t* r) override
    {
        // A rectangle arrives as four numbers only. Its colour and whether it is filled are state
        // of the current buffer at the moment of the call, so they have to be read here and not
        // afterwards.
        const RKBuffer& b = *g_RKCurrentBuffer;
        m_calls.push_back(std::string(b.m_flags & RKB_FILLED ? "fill " : "rect ") + std::to_string(r[0]) + ","
            + std::to_string(r[1]) + " " + std::to_string(r[2]) + "x" + std::to_string(r[3]) + " colour "
            + std::to_string(b.m_colour));
    }
    void DrawLine(const std::int32_t* l) override
    {
        m_calls.push_back("line " + std::to_string(l[0]) + "," + std::to_string(l[1]) + " "
            + std::to_string(l[2]) + "," + std::to_string(l[3]) + " colour "
            + std::to_string(g_RKCurrentBuffer->m_colour));
    }
    void PlaySound(int sound, int priority, int flags, int pan, int volume, int frequency) override
    {
        m_calls.push_back("play " + std::to_string(sound) + " " + std::to_string(priority) + " "
            + std::to_string(flags) + " " + std::to_string(pan) + " " + std::to_string(volume) + " "
            + std::to_string(frequency));
    }
    void StopSound(int sound) override { m_calls.push_back("stop " + std::to_string(sound)); }

    std::vector<std::string> m_calls;
    // An 8-bit buffer without palette keeps the commands' colours as given.
    RKBuffer m_buffer{8, 8, 8, false};

private:
    std::vector<std::int16_t> m_words;
    RKAnimFrame m_frame;
    RKAnimTag m_noTag;
    RKBuffer* m_previous = nullptr;
};

std::vector<std::int16_t> Joined(std::initializer_list<std::vector<std::int16_t>> parts)
{
    std::vector<std::int16_t> out;
    for (const auto& p : parts)
        writers::Append(out, p);
    return out;
}

TEST(AnimCommands, MirroredFrameDrawsFromTheFarSide)
{
    // Mirrored across, the frame starts at 200 - 20 - 50 = 130. Mirrored downwards it starts at
    // 100 - 10 - 30 = 60, and the 10-pixel rectangle at its top moves 30 - 0 - 10 = 20 further
    // down, to 80.
    RecordingAnim anim(200, 100, {20, 10, 50, 30, nullptr}, writers::RkaRect(0, 0, 50, 10, 5, 0, false));
    anim.DrawFrame(0, 0, 0, 0);
    anim.DrawFrame(0, 0, 0, 1);
    anim.DrawFrame(0, 1000, 0, 2);
    EXPECT_EQ(anim.m_calls,
        (std::vector<std::string>{
            "rect 20,10 50x10 colour 5", "rect 130,10 50x10 colour 5", "rect 1020,80 50x10 colour 5"}));
}

TEST(AnimCommands, FilledRectangleOutlinedOnlyWhenItsOutlineDiffers)
{
    // The outline colour is given before the fill colour. In the first rectangle they are equal
    // and one fill is enough; in the second the fill is 992, and a second call draws the outline
    // in 31.
    RecordingAnim anim(100, 100, {0, 0, 40, 40, nullptr},
        Joined({writers::RkaRect(1, 2, 3, 4, 0x1F, 0x1F, true),
            writers::RkaRect(1, 2, 3, 4, 0x1F, 0x3E0, true)}));
    anim.RunCommands(anim.m_frames[0], 10, 20, 0);
    EXPECT_EQ(anim.m_calls,
        (std::vector<std::string>{
            "fill 11,22 3x4 colour 31", "fill 11,22 3x4 colour 992", "rect 11,22 3x4 colour 31"}));
    EXPECT_EQ(anim.m_buffer.m_flags & RKB_FILLED, 0u) << "the buffer's fill flag comes back";
    EXPECT_EQ(anim.m_buffer.m_colour, 0u) << "and its colour";
    // The second run starts with the flag set and a colour other than 0. It tells putting the old
    // state back apart from simply clearing it, which the first run could not.
    anim.m_buffer.SetFlags(RKB_FILLED);
    anim.m_buffer.SetColor(3);
    anim.RunCommands(anim.m_frames[0], 10, 20, 0);
    EXPECT_EQ(anim.m_buffer.m_flags & RKB_FILLED, RKB_FILLED);
    EXPECT_EQ(anim.m_buffer.m_colour, 3u);
}

TEST(AnimCommands, LinesMirrorTheirEndsAndSoundsPlay)
{
    // The six raw words starting with 7 cause no call, yet the sound after them plays. They are
    // therefore skipped by their full length, since a wrong length would read the operands as
    // commands.
    RecordingAnim anim(100, 100, {0, 0, 40, 30, nullptr},
        Joined({writers::RkaLine(1, 2, 11, 12, 7), writers::RkaSound(3001), writers::RkaSoundEx(3002, 4, 2),
            writers::RkaStopSound(3001), {7, 1, 2, 3, 4, 5}, writers::RkaSound(3003)}));
    // Mirrored both ways in a 40 x 30 frame, each end is subtracted from the frame's size: 40 - 1
    // = 39 and 30 - 2 = 28 for the first, 40 - 11 = 29 and 30 - 12 = 18 for the second. Sounds
    // ignore the mirroring.
    anim.RunCommands(anim.m_frames[0], 0, 0, 3);
    EXPECT_EQ(anim.m_calls,
        (std::vector<std::string>{"line 39,28 29,18 colour 7", "play 3001 1 0 0 -1 0", "play 3002 4 2 0 -1 0",
            "stop 3001", "play 3003 1 0 0 -1 0"}));
}

TEST_F(AnimTest, BitmapCommands_MirroredFlagsCombinedScaledAndRangeChecked)
{
    WriteBitmaps("tiles.rkb");
    RKBitmapTable* table = RKBitmapTable::Load("tiles.rkb", 0);
    ASSERT_NE(table, nullptr);
    RKBitmapTable* tables[2] = {nullptr, table};
    // Bitmap 2 is 4 x 4.
    RecordingAnim anim(100, 100, {0, 0, 40, 30, nullptr},
        Joined({writers::RkaBitmap(1, 2, 5, 6, 2), writers::RkaBitmap(0, 2, 0, 0, 0),
            writers::RkaBitmap(2, 2, 0, 0, 0), writers::RkaBitmap(1, 9, 0, 0, 0),
            writers::RkaBitmap(-1, 2, 0, 0, 0)}));
    anim.m_tables = tables;
    anim.m_tableCount = 2;
    anim.RunCommands(anim.m_frames[0], 100, 200, 0);
    // The bitmap is 4 wide, so across the 40 of the frame it lands at 40 - 5 - 4 = 31. Its own
    // flag 2 together with the frame's 1 gives 3.
    anim.RunCommands(anim.m_frames[0], 100, 200, 1);
    // The multiplier applies to the offset inside the frame and to the width, not to the position
    // of the frame: 100 + 5 * 2 = 110 and 4 * 2 = 8. The height stays 4.
    anim.m_xMultiplier = 2;
    anim.RunCommands(anim.m_frames[0], 100, 200, 0);
    EXPECT_EQ(anim.m_calls,
        (std::vector<std::string>{
            "bitmap 4 at 105,206 flags 2", "bitmap 4 at 131,206 flags 3", "scaled 110,206 8x4 flags 2"}));
    // The array is local and the table is deleted below, both while the animation still exists.
    // Detaching them first keeps its destructor from meeting either.
    anim.m_tables = nullptr;
    anim.m_tableCount = 0;
    EXPECT_TRUE(table->Delete());
}

} // namespace

namespace {

using testsupport::PixelAt;

constexpr std::uint16_t kRed = 0x7C00;
constexpr std::uint16_t kGreen = 0x03E0;
constexpr std::uint16_t kBlue = 0x001F;
constexpr std::uint16_t kGrey = 0x4210;
constexpr std::uint16_t kWhite = 0x7FFF;

// A 16-bit buffer filled with white.
std::unique_ptr<RKBuffer> WhiteBuffer(int width, int height)
{
    auto b = std::make_unique<RKBuffer>(width, height, 16, true);
    // With 0x10000 set, the low 16 bits are the pixel value itself. Without it the number is a
    // palette index, as with the colours in the commands.
    b->Clear(0x10000 | kWhite);
    return b;
}

class AnimDrawTest : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        // One 16-bit bitmap of 2 x 2 pixels: red, green over blue, grey.
        writers::BitmapFile file;
        writers::BitmapPicture p{2, 2, {}};
        // Pixels are stored low byte first, so 0x7C00 goes in as 00 7C. Four different colours let
        // a probe tell which way the bitmap was turned.
        for (std::uint16_t v : {kRed, kGreen, kBlue, kGrey})
            p.pixels.insert(
                p.pixels.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
        file.bitmaps = {p};
        ASSERT_TRUE(writers::WriteBitmapFile(HostPath("quad.rkb"), file));
    }
    void TearDown() override
    {
        // The tests make a local buffer current, and it is gone by the time this runs. Pointing
        // back to the null buffer keeps later drawing away from freed memory.
        RKBuffer::SetCurrent(&g_RKNullBuffer);
        AnimTest::TearDown();
    }
};

TEST_F(AnimDrawTest, WriterMadeFrames_DrawTheirBitmapsRectanglesAndLines)
{
    // Frame 0 at (10, 5) in a 100 x 60 animation: the bitmap at (2, 3) and a
    // filled rectangle; frame 1 the bitmap mirrored both ways and a line.
    writers::RkaFile file;
    file.width = 100;
    file.height = 60;
    writers::RkaFrame a{10, 5, 40, 20, writers::RkaBitmap(1, 0, 2, 3, 0)};
    writers::Append(a.commands, writers::RkaRect(20, 0, 5, 4, 7, 7, true));
    writers::RkaFrame b{0, 0, 100, 60, writers::RkaBitmap(1, 0, 0, 0, 3)};
    writers::Append(b.commands, writers::RkaLine(0, 59, 99, 59, 7));
    file.frames = {a, b};
    file.bitmapFiles = {{1, "quad.rkb"}};
    RKAnim* anim = Write("drawn.rka", file);
    ASSERT_NE(anim, nullptr);

    auto buffer = WhiteBuffer(120, 80);
    // A colour that none of the commands use, so the check after drawing can see that it was put
    // back.
    buffer->SetColor(0x10000 | kGreen);
    RKBuffer::SetCurrent(buffer.get());
    // The positions add up: the bitmap lands at 5 + 10 + 2 = 17 across and 5 + 5 + 3 = 13 down.
    // The rectangle starts at 5 + 10 + 20 = 35 and 5 + 5 + 0 = 10, and covers 35 to 39 and 10 to
    // 13, which is why the probes sit just inside and just outside those edges.
    ASSERT_TRUE(anim->DrawFrame(0, 5, 5, 0));
    ASSERT_TRUE(anim->DrawFrame(1, 10, 10, 0));
    testsupport::DumpBuffer(*buffer, "anim_frames.png");
    struct Probe {
        int x;
        int y;
        std::uint32_t pixel;
    };
    // Indexes become black in a 16-bit buffer (through the default palette).
    const Probe probes[] = {
        {17, 13, kRed}, {18, 13, kGreen}, {17, 14, kBlue}, {18, 14, kGrey}, // frame 0's bitmap
        {16, 13, kWhite}, {19, 14, kWhite}, {35, 10, 0}, {39, 13, 0}, {34, 10, kWhite}, {40, 10, kWhite},
        {35, 14, kWhite}, // its rectangle
        {10, 10, kGrey}, {11, 10, kBlue}, {10, 11, kGreen}, {11, 11, kRed}, // frame 1's, turned
        {10, 69, 0}, {109, 69, 0}, {110, 69, kWhite}, {10, 68, kWhite}, // its line
    };
    for (const Probe& p : probes)
        EXPECT_EQ(PixelAt(*buffer, p.x, p.y), p.pixel) << p.x << "," << p.y;
    EXPECT_EQ(buffer->m_colour, 0x10000u | kGreen) << "the buffer's colour comes back";
    EXPECT_EQ(buffer->m_flags & RKB_FILLED, 0u);
    RKBuffer::SetCurrent(&g_RKNullBuffer);
    EXPECT_TRUE(anim->DrawFrame(0, 5, 5, 0)) << "into the null buffer: nothing, and no harm";
    EXPECT_TRUE(anim->Delete());
}

TEST_F(AnimDrawTest, Version1001_DrawFlags1DrawAs2)
{
    writers::RkaFile file;
    file.version = 1001;
    file.width = 10;
    file.height = 10;
    // The flag 1 is read as 2 in this version, so the picture is turned top to bottom and not left
    // to right. The 2 x 2 bitmap shows which of the two happened.
    file.frames = {{0, 0, 10, 10, writers::RkaBitmap(1, 0, 0, 0, 1)}};
    file.bitmapFiles = {{1, "quad.rkb"}};
    RKAnim* anim = Write("old.rka", file);
    ASSERT_NE(anim, nullptr);
    auto buffer = WhiteBuffer(10, 10);
    RKBuffer::SetCurrent(buffer.get());
    ASSERT_TRUE(anim->DrawFrame(0, 0, 0, 0));
    // Top-bottom: blue, grey over red, green.
    EXPECT_EQ(PixelAt(*buffer, 0, 0), kBlue);
    EXPECT_EQ(PixelAt(*buffer, 1, 0), kGrey);
    EXPECT_EQ(PixelAt(*buffer, 0, 1), kRed);
    EXPECT_TRUE(anim->Delete());
}

// An 8-bit buffer with a palette keeps the commands' colour indexes.
std::unique_ptr<RKBuffer> IndexBuffer(int width, int height)
{
    auto b = std::make_unique<RKBuffer>(width, height, 8, true);
    b->Clear(0);
    return b;
}

TEST_F(AnimDrawTest, MirroredFrame_DrawsFromTheFarSide)
{
    // A frame at x 20, 50 wide, in an animation 200 wide.
    writers::RkaFile file;
    file.width = 200;
    file.height = 20;
    file.frames = {{20, 0, 50, 10, writers::RkaRect(0, 0, 50, 10, 9, 9, true)}};
    RKAnim* anim = Write("wide.rka", file);
    ASSERT_NE(anim, nullptr);
    for (int flags : {0, 1}) {
        SCOPED_TRACE(flags);
        auto buffer = IndexBuffer(200, 20);
        RKBuffer::SetCurrent(buffer.get());
        ASSERT_TRUE(anim->DrawFrame(0, 0, 0, flags));
        // Mirrored, the frame starts at 200 - 20 - 50 = 130 and its last column is 179. The probes
        // check both sides of each edge, so a shift of one pixel is seen.
        const int from = flags ? 130 : 20;
        EXPECT_EQ(PixelAt(*buffer, from - 1, 5), 0u);
        EXPECT_EQ(PixelAt(*buffer, from, 5), 9u);
        EXPECT_EQ(PixelAt(*buffer, from + 49, 5), 9u);
        EXPECT_EQ(PixelAt(*buffer, from + 50, 5), 0u);
    }
    EXPECT_TRUE(anim->Delete());
}

// Counts the rectangles handed to the buffer.
class CountingAnim : public RecordingAnim {
public:
    using RecordingAnim::RecordingAnim;
    void DrawRect(const std::int32_t* r) override
    {
        ++m_rects;
        // Goes straight to RKAnim's own drawing and past the recording version in between, so the
        // rectangle really reaches the buffer and its pixels can be probed.
        RKAnim::DrawRect(r);
    }
    int m_rects = 0;
};

TEST_F(AnimDrawTest, FilledRectangle_OutlinedAgainOnlyWhenItsOutlineDiffers)
{
    struct Case {
        int outline;
        int rects;
        std::uint32_t edge;
    };
    // With an outline equal to the fill colour 9 one call is enough. With outline 4 there are two,
    // and the edge must show 4 around an inside that is still 9.
    for (const Case& c : {Case{9, 1, 9}, Case{4, 2, 4}}) {
        SCOPED_TRACE(c.outline);
        CountingAnim anim(20, 20, {0, 0, 20, 20, nullptr}, writers::RkaRect(2, 2, 6, 5, c.outline, 9, true));
        auto buffer = IndexBuffer(20, 20);
        // This has to follow the animation's construction, because the constructor makes its own 8
        // x 8 buffer current. At the end of the round the local buffer goes first, and then the
        // animation's destructor puts back the one from before.
        RKBuffer::SetCurrent(buffer.get());
        anim.RunCommands(anim.m_frames[0], 0, 0, 0);
        EXPECT_EQ(anim.m_rects, c.rects);
        EXPECT_EQ(PixelAt(*buffer, 2, 2), c.edge);
        // The rectangle starts at (2, 2) and is 6 x 5, so its last column is 7 and its last row 6.
        // Column 8 is already outside.
        EXPECT_EQ(PixelAt(*buffer, 7, 6), c.edge);
        EXPECT_EQ(PixelAt(*buffer, 4, 4), 9u) << "the fill inside";
        EXPECT_EQ(PixelAt(*buffer, 8, 4), 0u);
    }
}

} // namespace
