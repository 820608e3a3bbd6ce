// What makes two folder names one folder for the last search place of
// msxml4.dll, in process: the folder itself where it can be opened, its
// normalised path where it cannot.
#include "FolderIdentity.h"
#include "HostFiles.h"
#include "LibrarySearchFolders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Spellings of one folder that all name it.
std::vector<std::string> Spellings(const std::string& folder) {
    return {folder + "\\",  folder + "\\\\", folder + ".",           folder + ".\\",
            folder + " ",   folder + "\\.",  "\\\\?\\" + folder, folder + "\\sub\\..",
            UpperCase(folder)};
}

class FolderIdentityTest : public ::testing::Test {
protected:
    ScratchFolder scratch_{"identity"};
    std::string folder_ = scratch_ / "Program Files";
};

TEST_F(FolderIdentityTest, AFolderThatOpensIsKnownUnderEverySpelling) {
    CreateFolders(folder_);
    const FolderIdentity identity = IdentifyFolder(folder_);
    ASSERT_TRUE(identity.opened);
    std::vector<std::string> spellings = Spellings(folder_);
    const std::string shortName = ShortPath(folder_);
    ASSERT_NE("", shortName);
    ASSERT_NE(folder_, shortName);
    spellings.push_back(shortName);
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        const FolderIdentity other = IdentifyFolder(spelling);
        EXPECT_TRUE(other.opened);
        EXPECT_TRUE(IsSameFolder(identity, other));
        EXPECT_TRUE(IsSameFolder(other, identity));
    }
}

// A symbolic link to the folder (made from the host's side: Wine's own
// links are not Unix links) names it too, though no normalising of names
// could tell.
TEST_F(FolderIdentityTest, ALinkToTheFolderIsTheFolder) {
    CreateFolders(folder_);
    const std::string link = scratch_ / "link";
    ASSERT_TRUE(RunOnHost("ln -s '" + UnixPath(folder_) + "' '" + UnixPath(scratch_.Path()) +
                          "/link'"));
    const FolderIdentity identity = IdentifyFolder(folder_);
    const FolderIdentity linked = IdentifyFolder(link);
    // Seen from Windows the link is a folder: the host removes it.
    EXPECT_TRUE(RunOnHost("rm '" + UnixPath(scratch_.Path()) + "/link'"));
    ASSERT_TRUE(linked.opened);
    ASSERT_NE(0, ::lstrcmpiA(identity.normalisedPath.c_str(), linked.normalisedPath.c_str()));
    EXPECT_TRUE(IsSameFolder(identity, linked));
}

TEST_F(FolderIdentityTest, AFolderThatDoesNotOpenIsKnownByItsNormalisedPath) {
    const FolderIdentity identity = IdentifyFolder(folder_);
    ASSERT_FALSE(identity.opened);
    EXPECT_EQ(folder_, identity.normalisedPath);
    for (const std::string& spelling : Spellings(folder_)) {
        SCOPED_TRACE(spelling);
        const FolderIdentity other = IdentifyFolder(spelling);
        EXPECT_FALSE(other.opened);
        EXPECT_EQ(0, ::lstrcmpiA(folder_.c_str(), other.normalisedPath.c_str()))
            << other.normalisedPath;
        EXPECT_TRUE(IsSameFolder(identity, other));
    }
    // Where only one of the two opens, the paths decide.
    CreateFolders(folder_);
    EXPECT_TRUE(IsSameFolder(identity, IdentifyFolder(ShortPath(folder_))));
}

TEST_F(FolderIdentityTest, OtherFoldersAreOther) {
    CreateFolders(folder_);
    const std::string sibling = folder_ + "2";
    const std::string inside = folder_ + "\\inside";
    const std::string absent = folder_ + "\\absent";
    CreateFolders(sibling);
    CreateFolders(inside);
    const FolderIdentity identity = IdentifyFolder(folder_);
    for (const std::string& other : {sibling, inside, scratch_.Path(), absent}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(IsSameFolder(identity, IdentifyFolder(other)));
        EXPECT_FALSE(IsSameFolder(IdentifyFolder(other), identity));
    }
    EXPECT_FALSE(IsSameFolder(IdentifyFolder(absent), IdentifyFolder(absent + "2")));
}

TEST(FullPath, OnlyADriveWithItsRootOrANetworkPathNamesItsPlaceByItself) {
    struct PathCase {
        const char* path;
        bool full;
    };
    const PathCase cases[] = {
        {"C:\\bin", true},  {"C:/bin", true},  {"C:\\", true},     {"\\\\server\\share", true},
        {"\\\\?\\C:\\bin", true}, {"C:bin", false}, {"C:", false}, {"\\bin", false},
        {"bin", false},     {".", false},      {"", false},        {"msxml4.dll", false},
    };
    for (const PathCase& path : cases) EXPECT_EQ(path.full, IsFullPath(path.path)) << path.path;
}

}  // namespace
