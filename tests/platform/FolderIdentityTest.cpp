// What makes two folder names one folder, in process: the folder itself
// where it can be opened, its normalised path where it cannot.
#include "FolderIdentity.h"
#include "HostFiles.h"
#include "TestSupport.h"
#include "UniqueHandle.h"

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

// The identity of a folder that opens is what the system says of the folder
// itself: its volume's serial number and both halves of its file index.
TEST_F(FolderIdentityTest, AFolderThatOpensCarriesTheSystemsVolumeAndFileIndex) {
    CreateFolders(folder_);
    FileHandle folder(::CreateFileA(folder_.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(folder.IsValid());
    BY_HANDLE_FILE_INFORMATION information;
    ASSERT_TRUE(::GetFileInformationByHandle(folder.Get(), &information));
    folder.Reset();
    const FolderIdentity identity = IdentifyFolder(folder_);
    ASSERT_TRUE(identity.opened);
    EXPECT_EQ(information.dwVolumeSerialNumber, identity.volumeSerial);
    EXPECT_EQ(information.nFileIndexHigh, identity.indexHigh);
    EXPECT_EQ(information.nFileIndexLow, identity.indexLow);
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

// Network folders and a drive that the prefix lacks never open here: their
// spellings are told apart by the normalised path alone.
TEST(UnopenedFolder, EverySpellingNormalisesToItsPlainFullPath) {
    struct SpellingCase {
        const char* spelling;
        const char* normalised;
    };
    const SpellingCase cases[] = {
        {"\\\\?\\UNC\\server\\share\\folder", "\\\\server\\share\\folder"},
        {"\\\\?\\UNC\\server\\share\\folder\\", "\\\\server\\share\\folder"},
        {"\\\\server\\share\\folder\\\\", "\\\\server\\share\\folder"},
        {"\\\\server\\share\\folder. .", "\\\\server\\share\\folder"},
        {"\\\\?\\Q:\\absent", "Q:\\absent"},
        {"Q:\\absent . ", "Q:\\absent"},
        {"Q:\\absent\\..\\other\\.", "Q:\\other"},
        {"Q:\\", "Q:\\"},
        {"Q:\\\\", "Q:\\"},
    };
    for (const SpellingCase& c : cases) {
        SCOPED_TRACE(c.spelling);
        const FolderIdentity identity = IdentifyFolder(c.spelling);
        EXPECT_FALSE(identity.opened);
        EXPECT_STREQ(c.normalised, identity.normalisedPath.c_str());
        EXPECT_TRUE(IsSameFolder(identity, IdentifyFolder(c.normalised)));
    }
}

TEST(UnopenedFolder, OtherPlacesAreOther) {
    // Paths too long to be made full are nobody's folder, not one folder.
    const std::string tooLong = "Q:\\" + std::string(MAX_PATH, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"\\\\?\\UNC\\server\\share\\folder", "\\\\server\\share\\other"},
        {"\\\\?\\UNC\\server\\share\\folder", "\\\\server\\share"},
        {"\\\\?\\UNC\\server\\share\\folder", "\\\\other\\share\\folder"},
        {"\\\\?\\Q:\\absent", "Q:\\absent2"},
        {tooLong, tooLong + "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first + " against " + c.second);
        const FolderIdentity one = IdentifyFolder(c.first), other = IdentifyFolder(c.second);
        EXPECT_FALSE(IsSameFolder(one, other));
        EXPECT_FALSE(IsSameFolder(other, one));
    }
}

// Two folders that both opened are one exactly when volume and file index
// agree, whatever their paths say.
TEST(OpenedFolders, AreOneByVolumeAndFileIndexAlone) {
    FolderIdentity folder;
    folder.opened = true;
    folder.volumeSerial = 0x1234ABCD;
    folder.indexHigh = 0x00000002;
    folder.indexLow = 0x00004711;
    folder.normalisedPath = "C:\\one";
    struct Case {
        const char* name;
        void (*change)(FolderIdentity&);
        bool same;
    } cases[] = {
        {"another path", [](FolderIdentity& f) { f.normalisedPath = "C:\\other"; }, true},
        {"no path", [](FolderIdentity& f) { f.normalisedPath.clear(); }, true},
        {"another volume", [](FolderIdentity& f) { f.volumeSerial ^= 0x100; }, false},
        {"another high index", [](FolderIdentity& f) { f.indexHigh ^= 1; }, false},
        {"another low index", [](FolderIdentity& f) { f.indexLow ^= 1; }, false},
        {"not opened, same path", [](FolderIdentity& f) { f.opened = false; }, true},
        {"not opened, another path",
         [](FolderIdentity& f) {
             f.opened = false;
             f.normalisedPath = "C:\\other";
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderIdentity other = folder;
        c.change(other);
        EXPECT_EQ(c.same, IsSameFolder(folder, other));
        EXPECT_EQ(c.same, IsSameFolder(other, folder));
    }
}

}  // namespace
