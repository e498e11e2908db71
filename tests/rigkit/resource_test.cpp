/*
 * Checks how shared resources enter and leave the global list that starts at g_RKResources, and
 * how they hold their folder and file names in the name registry. Register stores a path as two
 * ids and links the resource in, Find looks a path up, and Remove drops a reference and unlinks at
 * the last one. The fixture sets the registry up before each test and shuts it down afterwards,
 * because the ids mean nothing without it. No resource file is created: the temporary folders only
 * supply distinct full paths.
 */
#include "rigkit/resource.h"

#include "platform/path.h"
#include "rigkit/names.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ResourceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(RKNameTable::Init(10, 256, 16)); }
    void TearDown() override
    {
        // A failed test must not leave its resources listed for the next one.
        g_RKResources = nullptr;
        RKNameTable::Shutdown();
    }
    std::string PathOf(const std::string& name) const { return plat::ToDosPath(m_dir.Path()) + "\\" + name; }

    testsupport::TempDir m_dir;
};

TEST_F(ResourceTest, NullPath_RefusedAndNotListed)
{
    RKResource r;
    EXPECT_FALSE(r.Register(nullptr));
    EXPECT_FALSE(r.IsListed());
    EXPECT_EQ(r.GetPath(), nullptr);
}

TEST_F(ResourceTest, Register_FoundUnderAnySpellingOfTheFullPath)
{
    RKResource r;
    const std::string path = PathOf("Fonts.rkf");
    ASSERT_TRUE(r.Register(path.c_str()));
    EXPECT_TRUE(r.IsListed());
    EXPECT_EQ(r.m_references, 1);
    EXPECT_EQ(RKResource::Find(path.c_str()), &r);
    EXPECT_EQ(RKResource::Find(PathOf("FONTS.RKF").c_str()), &r);
    // The folder sub is never created, so the lookup has to resolve the ".." without its being
    // there.
    EXPECT_EQ(RKResource::Find(PathOf("sub\\..\\fonts.rkf").c_str()), &r);
    EXPECT_EQ(RKResource::Find(PathOf("other.rkf").c_str()), nullptr);
    EXPECT_STREQ(r.GetPath(), path.c_str());

    // A second registration of the same path only adds a reference.
    ASSERT_TRUE(r.Register(path.c_str()));
    EXPECT_EQ(r.m_references, 2);
    // Remove answers true only when it takes the last reference: the first call goes from 2 to 1
    // and leaves the resource listed, the second unlinks it and gives its names back.
    EXPECT_FALSE(r.Remove());
    EXPECT_TRUE(r.IsListed());
    EXPECT_TRUE(r.Remove());
    EXPECT_FALSE(r.IsListed());
    EXPECT_EQ(r.m_next, nullptr);
    EXPECT_EQ(r.m_fileNameId, 0u);
    EXPECT_EQ(RKResource::Find(path.c_str()), nullptr);
    EXPECT_EQ(RKNameTable::GetId(kRKNamesResourceFiles, "Fonts.rkf"), 0u);
}

TEST_F(ResourceTest, AdjustRefs_NeverBelowZero)
{
    RKResource r;
    EXPECT_EQ(r.AdjustRefs(3), 3);
    // 3 - 5 would be -2 and is held at 0. The shortfall is not remembered, so adding 1 next gives
    // 1.
    EXPECT_EQ(r.AdjustRefs(-5), 0);
    EXPECT_EQ(r.AdjustRefs(1), 1);
}

TEST_F(ResourceTest, List_NewestFirst)
{
    RKResource a;
    RKResource b;
    ASSERT_TRUE(a.Register(PathOf("a.rkf").c_str()));
    ASSERT_TRUE(b.Register(PathOf("b.rkf").c_str()));
    // A new resource goes in at the head, so b points on to a, and removing the head must move the
    // list start to a.
    EXPECT_EQ(g_RKResources, &b);
    EXPECT_EQ(b.m_next, &a);
    EXPECT_TRUE(b.Remove());
    EXPECT_EQ(g_RKResources, &a);
    EXPECT_TRUE(a.Remove());
    EXPECT_EQ(g_RKResources, nullptr);
}

TEST_F(ResourceTest, SharedNames_KeptWhileAnotherListedResourceUsesThem)
{
    // Resource a shares its folder with b and its file name with c, so each of its two names has a
    // different second user and is released at a different time.
    testsupport::TempDir other;
    RKResource a;
    RKResource b;
    RKResource c;
    ASSERT_TRUE(a.Register(PathOf("one.rkf").c_str()));
    ASSERT_TRUE(b.Register(PathOf("two.rkf").c_str()));
    ASSERT_TRUE(c.Register((plat::ToDosPath(other.Path()) + "\\one.rkf").c_str()));
    EXPECT_EQ(a.m_folderId, b.m_folderId);
    EXPECT_EQ(a.m_fileNameId, c.m_fileNameId);
    EXPECT_NE(a.m_folderId, c.m_folderId);

    // The ids are copied first because Remove clears them in the resource.
    const std::uint32_t folder = a.m_folderId;
    const std::uint32_t file = a.m_fileNameId;
    ASSERT_TRUE(a.Remove());
    EXPECT_NE(RKNameTable::GetName(kRKNamesResourceFolders, folder), nullptr);
    EXPECT_NE(RKNameTable::GetName(kRKNamesResourceFiles, file), nullptr);
    EXPECT_STREQ(b.GetPath(), PathOf("two.rkf").c_str());

    ASSERT_TRUE(b.Remove());
    EXPECT_EQ(RKNameTable::GetName(kRKNamesResourceFolders, folder), nullptr);
    ASSERT_TRUE(c.Remove());
    EXPECT_EQ(RKNameTable::GetName(kRKNamesResourceFiles, file), nullptr);
}

TEST_F(ResourceTest, RemoveUnlisted_ReportedAndLeftAlone)
{
    RKResource listed;
    ASSERT_TRUE(listed.Register(PathOf("kept.rkf").c_str()));
    // The stray carries valid ids but was never linked in, so Remove has to go by the list itself.
    // Going by the ids would release names that the listed resource still needs.
    RKResource stray;
    stray.m_fileNameId = listed.m_fileNameId;
    stray.m_folderId = listed.m_folderId;
    EXPECT_FALSE(stray.Remove());
    // Its ids are another resource's names: they must stay.
    EXPECT_EQ(stray.m_fileNameId, listed.m_fileNameId);
    EXPECT_EQ(RKResource::Find(PathOf("kept.rkf").c_str()), &listed);
    EXPECT_TRUE(listed.Remove());
}

TEST_F(ResourceTest, DestroyedWhileListed_LeavesTheList)
{
    {
        RKResource gone;
        ASSERT_TRUE(gone.Register(PathOf("gone.rkf").c_str()));
    }
    // The destructor must unlink the resource, or the list would start at an object whose stack
    // storage is gone.
    EXPECT_EQ(g_RKResources, nullptr);
    EXPECT_EQ(RKResource::Find(PathOf("gone.rkf").c_str()), nullptr);
}

} // namespace
