// Where the program's libraries come from under each set of kernel32's DLL
// search functions: the start step runs in dll_search_probe.exe, one child
// process per case, with the lookup of those functions replaced; the load by
// full path from the system folder runs here. (Wine takes a library's
// imports from its own folder whatever flags LoadLibraryExA gets, so the
// flags of LoadLibraryFromItsFolder show only on Windows.)
#include "SystemLibrary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string Probe = std::string(SXS_TEST_BIN) + "\\platform\\dll_search_probe.exe";

// The probe's report of one case.
std::vector<std::string> RunProbe(const std::string& arguments) {
    ScratchFolder folder("dllsearch");
    const std::string report = folder / "report.txt";
    EXPECT_EQ(0, RunProcess("\"" + Probe + "\" \"" + report + "\" " + arguments)) << arguments;
    std::vector<std::string> lines;
    std::string text = ReadFileBytes(report);
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// The libraries that system DLLs load by name on the program's behalf.
const char* const Preloaded[] = {
    "uxtheme.dll", "atl100.dll",  "dwmapi.dll",   "cryptbase.dll", "propsys.dll", "apphelp.dll",
    "userenv.dll", "setupapi.dll", "oleacc.dll", "clbcatq.dll",   "version.dll",
};

struct Kernel {
    const char* name;
    const char* setDllDirectory;          // present, absent
    const char* setDefaultDllDirectories;  // succeeds, fails, absent
    bool preloads;
};

void PrintTo(const Kernel& kernel, std::ostream* out) { *out << kernel.name; }

const Kernel Kernels[] = {
    {"Windows8", "present", "succeeds", false},
    {"NoSetDllDirectory", "absent", "succeeds", false},
    {"SearchUpdateFailing", "present", "fails", true},
    {"XpSp1To7", "present", "absent", true},
    {"XpWithoutServicePack", "absent", "absent", true},
};

class StartStep : public ::testing::TestWithParam<Kernel> {};

// The current folder goes out of the search where SetDllDirectoryA exists;
// the search is limited to the system folder where SetDefaultDllDirectories
// exists, and only where that fails or is missing are the libraries loaded
// ahead, each from the system folder, those the system lacks passed over.
TEST_P(StartStep, LimitsTheSearchOrLoadsTheLibrariesAheadFromTheSystemFolder) {
    const Kernel& kernel = GetParam();
    std::vector<std::string> expected;
    if (std::string(kernel.setDllDirectory) == "present") expected.push_back("SetDllDirectoryA ''");
    if (std::string(kernel.setDefaultDllDirectories) != "absent")
        expected.push_back("SetDefaultDllDirectories 0x00000800");
    for (const char* name : Preloaded) {
        const std::string inSystem = SystemFolder() + "\\" + name;
        // "before after": none is loaded before the step.
        expected.push_back(std::string(name) + " - " +
                           (kernel.preloads && PathExists(inSystem) ? inSystem : "-"));
    }
    std::string arguments =
        std::string(kernel.setDllDirectory) + " " + kernel.setDefaultDllDirectories;
    for (const char* name : Preloaded) arguments += std::string(" ") + name;
    EXPECT_EQ(expected, RunProbe(arguments));
}

INSTANTIATE_TEST_SUITE_P(, StartStep, ::testing::ValuesIn(Kernels),
                         [](const ::testing::TestParamInfo<Kernel>& info) {
                             return std::string(info.param.name);
                         });

// The system folder, a backslash and the name must fit in MAX_PATH
// characters with the terminating NUL: one character more is refused before
// any load is tried.
TEST(LoadSystemLibrary, RefusesANameOneCharacterTooLong) {
    const size_t room = MAX_PATH - 1 - (SystemFolder().size() + 1);  // name characters that fit
    struct Case {
        size_t length;
        DWORD error;
    } cases[] = {{room, ERROR_MOD_NOT_FOUND}, {room + 1, ERROR_FILENAME_EXCED_RANGE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ::SetLastError(NO_ERROR);
        EXPECT_EQ(nullptr, LoadSystemLibrary(std::string(c.length, 'x').c_str()));
        EXPECT_EQ(c.error, ::GetLastError());
    }
}

}  // namespace
