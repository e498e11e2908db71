/*
 * Runs small layout texts through the steps that turn a layout into an interface file: parse,
 * check, write. One parameterised test body serves every case in the table at the end. It puts the
 * case's text in a temporary folder, runs the steps in order, and compares the outcome with the
 * error the case expects, or with success when it expects none.
 */
#include "tests/support/temp_dir.h"
#include "tools/lib/interface_compiler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LayoutCase {
    const char* name;
    const char* text;
    const char* other; // a layout shown at the same time, as other.layout
    const char* error; // a part of the message; null: compiles
};

class InterfaceLayoutCheck : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(InterfaceLayoutCheck, FailsTheBuildOnlyWhenItMust)
{
    testsupport::TempDir dir;
    dir.Write("main.layout", GetParam().text);
    // A case whose text has a "with other.layout" line needs that file beside main.layout, so it
    // must be written before the steps run.
    if (GetParam().other)
        dir.Write("other.layout", GetParam().other);
    writers::InterfaceLayout layout;
    std::string error;
    std::string note;
    const std::string path = dir.File("main.layout");
    // The && chain stops at the first step that fails, so error keeps that step's message and
    // nothing is written from a rejected layout.
    const bool ok = writers::ParseInterfaceLayout(path, &layout, &error)
        && writers::CheckInterfaceLayout(path, layout, "", &error, &note)
        && writers::WriteInterface(dir.File("main.rki"), layout, &error);
    if (!GetParam().error) {
        EXPECT_TRUE(ok) << error;
        EXPECT_FALSE(note.empty()) << "no animation folder: the tags go unchecked, and it says so";
    } else {
        EXPECT_FALSE(ok);
        // Only a part is matched, so the rest of the wording may change freely.
        EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    }
}

// Each name becomes a test name suffix, so it must be unique and hold only letters, digits or
// underscores. In RepeatedId the second line takes id 5 and the third takes it again, hence
// "main.layout:3".
INSTANTIATE_TEST_SUITE_P(Cases, InterfaceLayoutCheck,
    ::testing::Values(LayoutCase{"Good",
                          "animation a.rka\nblock 3000\n# a comment\n\nbutton push 3001 at=1,2 size=3,4 "
                          "flags=default,0x100\n"
                          "button edit 3002 at=1,2 size=3,4 style=0x800 text=3 back=4 start=end\n",
                          nullptr, nullptr},
        LayoutCase{"RepeatedId",
            "animation a.rka\nbutton push 5 at=0,0 size=1,1\nbutton user 5 at=0,0 size=1,1\n", nullptr,
            "main.layout:3: id 5 is used twice"},
        LayoutCase{"OutsideTheBlock", "animation a.rka\nblock 2000\nbutton push 3000 at=0,0 size=1,1\n",
            nullptr, "outside the block 2000"},
        LayoutCase{"ClashWithAnInterfaceShownWithIt",
            "animation a.rka\nwith other.layout\nbutton push 1001 at=0,0 size=1,1\n",
            "animation b.rka\nbutton user 1001 at=0,0 size=1,1\n", "also used by other.layout"},
        LayoutCase{"UnknownType", "animation a.rka\nbutton lever 1 at=0,0 size=1,1\n", nullptr,
            "unknown button type"},
        LayoutCase{"MissingSize", "animation a.rka\nbutton push 1 at=0,0\n", nullptr, "size=w,h"},
        LayoutCase{"CoordinateTooLarge", "animation a.rka\nbutton push 1 at=40000,0 size=1,1\n", nullptr,
            "bad item"},
        LayoutCase{"EditKeysOnAPushButton", "animation a.rka\nbutton push 1 at=0,0 size=1,1 style=1\n",
            nullptr, "bad item"},
        LayoutCase{"NoAnimation", "button push 1 at=0,0 size=1,1\n", nullptr, "no animation"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
