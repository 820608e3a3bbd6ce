// The last place's folders, in process: the Windows folder, then the drive
// folders of the machine's Path, never the user's PATH (this process's,
// which holds a folder of its own in every case).
#include "LibrarySearchFolders.h"
#include "SavedVariables.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

namespace {

struct PathCase {
    const char* name;
    // "<S>" stands for the scratch folder, "<s>" for it with its drive letter
    // in lower case, "<W>" for the Windows folder.
    const char* path;
    DWORD type;
    std::vector<std::string> folders;
};

std::string Filled(std::string text, const std::string& scratch) {
    for (size_t at; (at = text.find("<S>")) != std::string::npos;) text.replace(at, 3, scratch);
    std::string lower = scratch;
    lower[0] = static_cast<char>(::tolower(static_cast<unsigned char>(lower[0])));
    for (size_t at; (at = text.find("<s>")) != std::string::npos;) text.replace(at, 3, lower);
    for (size_t at; (at = text.find("<W>")) != std::string::npos;)
        text.replace(at, 3, WindowsFolder());
    return text;
}

TEST(LibrarySearchFolders, AreTheWindowsFolderThenTheMachinesDriveFolders) {
    ScratchFolder scratch("searchfolders");
    ScratchFolder user("searchfolders-user");
    SavedMachineVariable machinePath("Path");
    SavedUserVariable userPath("Path");
    userPath.Prepend(user.Path());
    SavedUserVariable userOnly("SxsUserOnly");
    userOnly.Set(user.Path());

    const PathCase cases[] = {
        {"one folder", "<S>", REG_SZ, {"<W>", "<S>"}},
        {"a drive letter in lower case", "<s>", REG_SZ, {"<W>", "<s>"}},
        {"the Windows folder named again", "<S>;<W>", REG_EXPAND_SZ, {"<W>", "<S>", "<W>"}},
        {"machine variables", "%SystemRoot%\\system32;<S>", REG_EXPAND_SZ,
         {"<W>", "<W>\\system32", "<S>"}},
        {"a variable only the user has", "%SxsUserOnly%;<S>", REG_EXPAND_SZ, {"<W>", "<S>"}},
        {"network paths", "\\\\sxshost\\share;\\\\?\\UNC\\sxshost\\share\\x;//sxshost/share;<S>",
         REG_SZ, {"<W>", "<S>"}},
        {"device paths", "\\\\.\\C:\\x;\\\\?\\GLOBALROOT\\Device\\x;<S>", REG_SZ,
         {"<W>", "<S>"}},
        {"a drive path behind \\\\?\\", "\\\\?\\<S>", REG_SZ, {"<W>", "\\\\?\\<S>"}},
        {"relative ones", "C:x;\\x;x;.;<S>", REG_SZ, {"<W>", "<S>"}},
        {"trailing backslashes and slashes", "<S>\\\\;C:/", REG_SZ, {"<W>", "<S>", "C:\\"}},
        {"nothing", "", REG_SZ, {"<W>"}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.path);
        machinePath.Set(Filled(c.path, scratch.Path()), c.type);
        std::vector<std::string> expected;
        for (const std::string& folder : c.folders) expected.push_back(Filled(folder, scratch.Path()));
        EXPECT_EQ(expected, GetLibrarySearchFolders());
    }
}

}  // namespace
