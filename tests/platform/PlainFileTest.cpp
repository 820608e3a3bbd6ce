// The plain-file check on the real things of the prefix: files, hard and
// symbolic links and a linked folder made from the Linux side (Wine makes
// none), a folder and a device, each opened as the log opens its file. Each
// is checked as the system has the check's functions and as systems lack
// them: without NtQueryInformationFile (or with a file system that answers
// it with an error) the facts come from GetFileInformationByHandle and the
// answers are the same; without the final path (XP) only the facts count.
#include "HostFiles.h"
#include "NamedCases.h"
#include "PlainFile.h"
#include "PlainFileCalls.h"
#include "SavedSeam.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr LONG StatusInvalidParameter = static_cast<LONG>(0xC000000D);

// `path` opened as the log opens its file.
FileHandle OpenAsTheLog(const std::string& path) {
    return FileHandle(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// What stands at the path that is checked.
enum class Thing {
    PlainFile,
    PlainFileByShortFolderName,
    HardLink,
    LinkToAnotherName,       // other.log -> outside\hosts
    LinkToTheSameName,       // linked.log -> outside\linked.log: only the folders differ
    PlainFileInLinkedFolder, // elsewhere\linked.log, elsewhere -> outside
    LinkInLinkedFolder,      // elsewhere\linked.log -> outside\hosts
    Folder,
    Device,
};

struct Case {
    const char* name;
    Thing thing;
    bool plain;              // the check lets it pass
    bool byFinalPathOnly;    // refused only where the final path is known
};

const Case Cases[] = {
    {"PlainFile", Thing::PlainFile, true, false},
    {"PlainFileByShortFolderName", Thing::PlainFileByShortFolderName, true, false},
    {"HardLink", Thing::HardLink, false, false},
    {"LinkToAnotherName", Thing::LinkToAnotherName, false, true},
    {"LinkToAFileOfTheSameName", Thing::LinkToTheSameName, false, true},
    {"PlainFileInAFolderThatLeadsElsewhere", Thing::PlainFileInLinkedFolder, true, false},
    {"LinkInAFolderThatLeadsElsewhere", Thing::LinkInLinkedFolder, false, true},
    {"Folder", Thing::Folder, false, false},
    {"Device", Thing::Device, false, false},
};

QueryInformationFileFunction SystemQuery() { return PlainFileCalls().queryInformationFile; }

// NtQueryInformationFile as a file system that does not know one class
// answers it. What a failed query leaves in the buffer means nothing: here
// every bit is set, a reparse point with countless links.
template <ULONG FailingClass>
LONG WINAPI QueryFailingFor(HANDLE file, FileIoStatus* status, void* information, ULONG length,
                            ULONG informationClass) {
    if (informationClass != FailingClass)
        return SystemQuery()(file, status, information, length, informationClass);
    std::memset(information, 0xFF, length);
    return StatusInvalidParameter;
}

// NtQueryInformationFile as it answers for a reparse point.
LONG WINAPI QueryShowingAReparsePoint(HANDLE file, FileIoStatus* status, void* information,
                                      ULONG length, ULONG informationClass) {
    const LONG result = SystemQuery()(file, status, information, length, informationClass);
    if (result >= 0 && informationClass == FileAttributeTagInformationClass)
        static_cast<FileAttributeTagInformation*>(information)->fileAttributes |=
            FILE_ATTRIBUTE_REPARSE_POINT;
    return result;
}

// The check's functions as one system has them.
struct System {
    const char* name;
    QueryInformationFileFunction query;
    bool finalPath;
};

const System Systems[] = {
    {"AsThisSystemHasThem", SystemQuery(), true},
    {"WithoutNtQueryInformationFile", nullptr, true},
    {"WhereTheAttributeQueryFails", QueryFailingFor<FileAttributeTagInformationClass>, true},
    {"WhereTheLinkCountQueryFails", QueryFailingFor<FileStandardInformationClass>, true},
    {"WithoutTheFinalPath", SystemQuery(), false},
    {"WithoutEither", nullptr, false},
};

void UseSystem(const System& system) {
    PlainFileCalls& calls = GetPlainFileCalls();
    calls = PlainFileCalls();
    calls.queryInformationFile = system.query;
    if (!system.finalPath) calls.finalPathName = nullptr;
}

struct Combination {
    const System* system;
    const Case* checked;
};

void PrintTo(const Combination& combination, std::ostream* out) {
    *out << combination.system->name << ", " << combination.checked->name;
}

// Every case on every system, but for the links that only the final path
// shows under Wine: on a system without it they are XP's, which has no
// symbolic links to files.
std::vector<Combination> Combinations() {
    std::vector<Combination> combinations;
    for (const System& system : Systems)
        for (const Case& checked : Cases)
            if (system.finalPath || !checked.byFinalPathOnly)
                combinations.push_back({&system, &checked});
    return combinations;
}

// The things, made once for every case: the folder of the log with its
// links, and the folder outside that they lead to.
class PlainFileCheck : public ::testing::TestWithParam<Combination> {
protected:
    static void SetUpTestSuite() {
        folder_.reset(new ScratchFolder("plainfile"));
        outside_.reset(new ScratchFolder("plainfile-outside"));
        const std::string hosts = *outside_ / "hosts";
        made_ = WriteFileBytes(hosts, "127.0.0.1") &&
                WriteFileBytes(*outside_ / "linked.log", "127.0.0.1") &&
                WriteFileBytes(*folder_ / "plain.log", "") &&
                LinkOnHost(hosts, *folder_ / "hard.log", false) &&
                LinkOnHost(hosts, *folder_ / "other.log", true) &&
                LinkOnHost(*outside_ / "linked.log", *folder_ / "linked.log", true) &&
                LinkOnHost(outside_->Path(), *folder_ / "elsewhere", true) &&
                LinkOnHost(hosts, *outside_ / "link.log", true) &&
                WriteFileBytes(*outside_ / "plain.log", "");
        CreateFolders(*folder_ / "folder");
    }
    static void TearDownTestSuite() {
        RunOnHost("rm -f '" + UnixPath(*folder_ / "hard.log") + "' '" +
                  UnixPath(*folder_ / "other.log") + "' '" + UnixPath(*folder_ / "linked.log") +
                  "' '" + UnixPath(*folder_ / "elsewhere") + "' '" +
                  UnixPath(*outside_ / "link.log") + "'");
        folder_.reset();
        outside_.reset();
    }
    SavedSeam<PlainFileCalls> calls_{GetPlainFileCalls()};

    static std::string PathOf(Thing thing) {
        switch (thing) {
        case Thing::PlainFile: return *folder_ / "plain.log";
        case Thing::PlainFileByShortFolderName: return ShortPath(folder_->Path()) + "\\plain.log";
        case Thing::HardLink: return *folder_ / "hard.log";
        case Thing::LinkToAnotherName: return *folder_ / "other.log";
        case Thing::LinkToTheSameName: return *folder_ / "linked.log";
        case Thing::PlainFileInLinkedFolder: return *folder_ / "elsewhere\\plain.log";
        case Thing::LinkInLinkedFolder: return *folder_ / "elsewhere\\link.log";
        case Thing::Folder: return *folder_ / "folder";
        case Thing::Device: return "nul";
        }
        return std::string();
    }

    // Opened as the log opens its file; a folder as a folder opens.
    static FileHandle Open(Thing thing) {
        const std::string path = PathOf(thing);
        if (thing == Thing::Folder)
            return FileHandle(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                            nullptr));
        return OpenAsTheLog(path);
    }

    static std::unique_ptr<ScratchFolder> folder_;
    static std::unique_ptr<ScratchFolder> outside_;
    static bool made_;
};

std::unique_ptr<ScratchFolder> PlainFileCheck::folder_;
std::unique_ptr<ScratchFolder> PlainFileCheck::outside_;
bool PlainFileCheck::made_ = false;

TEST_P(PlainFileCheck, PassesOnlyAPlainFileOfItsOwn) {
    ASSERT_TRUE(made_) << "the files and links were not made";
    const Case& checked = *GetParam().checked;
    if (checked.thing == Thing::PlainFileByShortFolderName) {
        ASSERT_NE(folder_->Path(), ShortPath(folder_->Path())) << "no short name here";
    }
    FileHandle file = Open(checked.thing);
    ASSERT_TRUE(file) << PathOf(checked.thing) << " does not open";
    UseSystem(*GetParam().system);
    EXPECT_EQ(checked.plain, IsPlainFile(file.Get(), PathOf(checked.thing).c_str()))
        << PathOf(checked.thing);
}

INSTANTIATE_TEST_SUITE_P(, PlainFileCheck, ::testing::ValuesIn(Combinations()),
                         [](const ::testing::TestParamInfo<Combination>& info) {
                             return std::string(info.param.system->name) + "_" +
                                    info.param.checked->name;
                         });

// Wine makes no reparse points: the query stands for one on a plain file,
// with the final path and without it (on XP a mount point in place of the
// log shows only as the attribute).
TEST(PlainFileReparsePoint, IsNoPlainFile) {
    ScratchFolder folder("plainfile-reparse");
    const std::string path = folder / "mounted.log";
    FileHandle file = OpenAsTheLog(path);
    ASSERT_TRUE(file);
    for (bool finalPath : {true, false}) {
        SCOPED_TRACE(finalPath ? "with the final path" : "without the final path");
        {
            const SavedSeam calls(GetPlainFileCalls());
            GetPlainFileCalls().queryInformationFile = QueryShowingAReparsePoint;
            if (!finalPath) GetPlainFileCalls().finalPathName = nullptr;
            EXPECT_FALSE(IsPlainFile(file.Get(), path.c_str()));
        }
        EXPECT_TRUE(IsPlainFile(file.Get(), path.c_str())) << "the file itself is plain";
    }
}

// The log's file moved away and a link to it put in its place is the same
// file (under Wine the same inode, the same file index) as the one that
// passed before: it must not pass again.
TEST(PlainFileMovedAway, ALinkInItsPlaceFailsWhereTheFilePassedBefore) {
    ScratchFolder folder("plainfile-moved");
    ScratchFolder outside("plainfile-moved-outside");
    const std::string path = folder / "moved.log";
    const std::string movedTo = outside / "moved.log";
    ASSERT_TRUE(WriteFileBytes(path, "entry\r\n"));
    const auto check = [&] {
        FileHandle file = OpenAsTheLog(path);
        return file && IsPlainFile(file.Get(), path.c_str());
    };
    ASSERT_TRUE(check());
    ASSERT_TRUE(::MoveFileA(path.c_str(), movedTo.c_str()));
    ASSERT_TRUE(LinkOnHost(movedTo, path, true));
    EXPECT_FALSE(check());
    RunOnHost("rm -f '" + UnixPath(path) + "'");
}

// A log's path may be as long as the ANSI functions allow (MAX_PATH - 1
// characters); the file's final path comes back with "\\?\" in front of it,
// longer than MAX_PATH from 256 characters on, and the file still passes.
TEST(PlainFileLongPath, AFileOfTheLongestPathPasses) {
    ScratchFolder folder("plainfile-long");
    // A long folder, with room left in it for the file's names.
    const std::string deep = folder / std::string(200 - folder.Path().size(), 'd');
    ASSERT_TRUE(::CreateDirectoryA(deep.c_str(), nullptr)) << deep;
    for (size_t length = MAX_PATH - 4; length < MAX_PATH; ++length) {
        const std::string path = deep + "\\" + std::string(length - deep.size() - 5, 'f') + ".log";
        SCOPED_TRACE(path);
        ASSERT_EQ(length, path.size());
        FileHandle file = OpenAsTheLog(path);
        ASSERT_TRUE(file) << "does not open";
        EXPECT_TRUE(IsPlainFile(file.Get(), path.c_str()));
    }
}

// Wine names a file on a share by a drive; Windows names it by the share,
// "\\?\UNC\host\share\...". The stand-in gives such a final path for a
// real plain file.
struct ShareCase {
    const char* name;
    const wchar_t* finalPath;
    const char* path;   // the log's path as it was given
    bool plain;
};

const ShareCase ShareCases[] = {
    {"PlainFile", L"\\\\?\\UNC\\host\\share\\plain.log", "\\\\host\\share\\plain.log", true},
    {"PlainFileInAFolder", L"\\\\?\\UNC\\host\\share\\logs\\plain.log",
     "\\\\host\\share\\logs\\plain.log", true},
    {"PlainFileNamedInAnotherCase", L"\\\\?\\UNC\\HOST\\Share\\Plain.log",
     "\\\\host\\share\\plain.log", true},
    {"LinkToAnotherName", L"\\\\?\\UNC\\host\\share\\other.log", "\\\\host\\share\\plain.log",
     false},
    {"PlainFileGivenWithThePrefix", L"\\\\?\\UNC\\host\\share\\plain.log",
     "\\\\?\\UNC\\host\\share\\plain.log", true},
};

const wchar_t* shareFinalPath = nullptr;

// GetFinalPathNameByHandleW as Windows answers for a file on a share.
DWORD WINAPI FinalPathOnAShare(HANDLE, LPWSTR path, DWORD size, DWORD) {
    const DWORD length = static_cast<DWORD>(std::wcslen(shareFinalPath));
    if (length >= size) return length + 1;
    std::wcscpy(path, shareFinalPath);
    return length;
}

class PlainFileOnAShare : public ::testing::TestWithParam<ShareCase> {};

TEST_P(PlainFileOnAShare, IsNamedByItsShare) {
    ScratchFolder folder("plainfile-share");
    const std::string local = folder / "plain.log";
    FileHandle file = OpenAsTheLog(local);
    ASSERT_TRUE(file);
    shareFinalPath = GetParam().finalPath;
    const SavedSeam<FinalPathNameFunction> finalPath(GetPlainFileCalls().finalPathName,
                                                     FinalPathOnAShare);
    EXPECT_EQ(GetParam().plain, IsPlainFile(file.Get(), GetParam().path)) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(, PlainFileOnAShare, ::testing::ValuesIn(ShareCases), CaseName());

}  // namespace
