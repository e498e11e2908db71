/*
 * Drives RKClipboard like a file: open a named format, write and close, then open it again to
 * read. The platform clipboard serves as the other side, to inspect what was written or to plant
 * data for reading. While a format is open for writing, its data passes through a file in the
 * fixture's config folder, and neither Close nor a refused Open may leave one behind.
 */
#include "rigkit/clipboard.h"

#include "platform/clipboard.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ClipboardTest : public testing::Test {
protected:
    // The files in the per-user folder that the clipboard passes data through.
    std::vector<fs::path> ClipboardFiles() const
    {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(m_config.Dir().Path())) {
            // A match at position 0 means the name begins with the prefix, so a unique ending
            // after it still counts.
            if (e.path().filename().string().rfind("Rigkit.cbd", 0) == 0)
                out.push_back(e.path());
        }
        return out;
    }

    testsupport::ConfigDirFixture m_config;
};

TEST_F(ClipboardTest, Text_RoundTripsThroughDesktopClipboard)
{
    // 0xE9 is e acute in the game's character set.
    const std::string text = "Break at 12:30 \xE9";
    {
        RKClipboard c;
        ASSERT_TRUE(c.Open("Text", "wb"));
        // The count covers the terminating zero, hence size + 1 both here and when reading back.
        EXPECT_EQ(c.WriteString(text.c_str(), 0), text.size() + 1);
        EXPECT_EQ(c.Close(), 0);
    }
    ASSERT_TRUE(plat::GetClipboardText().has_value());
    EXPECT_EQ(*plat::GetClipboardText(), text);

    RKClipboard c;
    // Written as Text and read as TEXT: format names match without regard to case.
    ASSERT_TRUE(c.Open("TEXT", "rb"));
    char back[64] = {};
    EXPECT_EQ(c.ReadString(back, sizeof back), text.size() + 1);
    EXPECT_EQ(std::string(back), text);
    EXPECT_EQ(c.Close(), 0);
}

TEST_F(ClipboardTest, TextFromElsewhere_ReadWithItsZero)
{
    ASSERT_TRUE(plat::SetClipboardText("pasted"));
    RKClipboard c;
    ASSERT_TRUE(c.Open("text", "rb"));
    // Six letters and the terminating zero.
    EXPECT_EQ(c.Size(), 7);
}

TEST_F(ClipboardTest, PrivateFormat_CarriesBlockFileUnchanged)
{
    {
        RKClipboard c;
        ASSERT_TRUE(c.Open("RigkitControls", "w+b"));
        ASSERT_TRUE(c.BeginBlock("BTN:"));
        ASSERT_TRUE(c.BeginBlock("POS:"));
        const std::uint8_t pos[] = {10, 0, 20, 0, 0, 0xFF};
        c.Write(pos, sizeof pos);
        ASSERT_TRUE(c.EndBlock());
        ASSERT_TRUE(c.EndBlock());
        // Both blocks are closed first, so the packed bytes follow them at the top level. The six
        // position bytes fill POS: and BTN: completely, so the reader below already stands at the
        // packed data once it has read them.
        EXPECT_EQ(c.WriteCompressed("aaaaaa", 6, kRKPackLZ), 6u);
        EXPECT_EQ(c.Close(), 0);
    }
    EXPECT_FALSE(plat::GetClipboardText().has_value()) << "the clipboard holds the new format only";

    RKClipboard c;
    EXPECT_FALSE(c.Open("OtherFormat", "rb"));
    ASSERT_TRUE(c.Open("rigkitcontrols", "rb"));
    ASSERT_TRUE(c.FindBlock("BTN:POS:", 1));
    std::uint8_t pos[6] = {};
    EXPECT_EQ(c.Read(pos, sizeof pos), 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(pos, pos + 6), (std::vector<std::uint8_t>{10, 0, 20, 0, 0, 0xFF}));
    char six[6] = {};
    void* into = six;
    EXPECT_EQ(c.ReadCompressed(&into, 6, false), 6u);
    EXPECT_EQ(std::string(six, 6), "aaaaaa");
}

TEST_F(ClipboardTest, DamagedPrivateData_Refused)
{
    // The count in front of the bytes claims more than the data holds.
    plat::SetClipboardData("RigkitControls", {9, 0, 0, 0, 'a', 'b'});
    RKClipboard c;
    EXPECT_FALSE(c.Open("RigkitControls", "rb"));
    // Two bytes cannot even hold the four-byte count.
    plat::SetClipboardData("RigkitControls", {1, 0});
    EXPECT_FALSE(c.Open("RigkitControls", "rb"));
    EXPECT_TRUE(ClipboardFiles().empty());
}

TEST_F(ClipboardTest, PassingFile_PrivateUniqueAndRemoved)
{
    RKClipboard a;
    RKClipboard b;
    ASSERT_TRUE(a.Open("Text", "wb"));
    ASSERT_TRUE(b.Open("Text", "wb"));
    const std::vector<fs::path> files = ClipboardFiles();
    ASSERT_EQ(files.size(), 2u) << "each open has its own file";
    for (const fs::path& p : files) {
        EXPECT_NE(p.filename(), "Rigkit.cbd");
        const fs::perms perms = fs::status(p).permissions();
        EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << p;
    }
    a.Close();
    b.Close();
    EXPECT_TRUE(ClipboardFiles().empty());
}

TEST_F(ClipboardTest, BadArguments_Refused)
{
    RKClipboard c;
    EXPECT_FALSE(c.Open("Text", nullptr));
    EXPECT_FALSE(c.Open(nullptr, "wb"));
    // Both opens failed, so there is nothing to close and the answer is -1.
    EXPECT_EQ(c.Close(), -1);
    ASSERT_TRUE(c.Open("Text", "wb"));
    EXPECT_FALSE(c.Open("Text", "wb")) << "already open";
    EXPECT_EQ(c.Close(), 0);
    // The refused second open must not have left a file of its own either.
    EXPECT_TRUE(ClipboardFiles().empty());
}

} // namespace
