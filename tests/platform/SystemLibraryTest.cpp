// Where the program's libraries come from under each set of kernel32's DLL
// search functions: the start step runs in dll_search_probe.exe, one child
// process per case, with the lookup of those functions replaced; the load by
// full path from the system folder runs here. (Wine takes a library's
// imports from its own folder whatever flags LoadLibraryExA gets, so which
// flags LoadLibraryFromItsFolder gives shows only where an import lies on
// the PATH alone.)
#include "NamedCases.h"
#include "SavedSeam.h"
#include "SystemFunctionCalls.h"
#include "SystemLibrary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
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

INSTANTIATE_TEST_SUITE_P(, StartStep, ::testing::ValuesIn(Kernels), CaseName());

// A lookup that finds every name in every module, the null one too (as
// GetProcAddress does on Windows, where null stands for the executable),
// and counts its calls.
int g_lookups = 0;
INT_PTR WINAPI AnyFunction() { return 0; }
FARPROC WINAPI FindingEveryName(HMODULE, LPCSTR) {
    ++g_lookups;
    return AnyFunction;
}

// A module that is not there is never asked for the function: the
// executable's export of that name is no system function.
TEST(FindSystemFunction, AsksNothingOfAModuleThatIsNotThere) {
    const SavedSeam lookup(GetSystemFunctionCalls().getProcAddress, FindingEveryName);
    g_lookups = 0;
    EXPECT_EQ(nullptr, FindSystemFunction(static_cast<HMODULE>(nullptr), "X"));
    EXPECT_EQ(nullptr, FindSystemFunction("sxsnotloaded.dll", "X"));
    EXPECT_EQ(0, g_lookups);
    EXPECT_EQ(FARPROC(AnyFunction), FindSystemFunction("kernel32.dll", "X"));
    EXPECT_EQ(1, g_lookups);
}

// The process's PATH with a folder in front, put back when the object goes.
class FolderOnPath {
public:
    explicit FolderOnPath(const std::string& folder) {
        char value[32767];
        const DWORD length = ::GetEnvironmentVariableA("PATH", value, sizeof value);
        had_ = length > 0 && length < sizeof value;
        if (had_) saved_ = value;
        ::SetEnvironmentVariableA("PATH", (folder + (had_ ? ";" + saved_ : "")).c_str());
    }
    ~FolderOnPath() { ::SetEnvironmentVariableA("PATH", had_ ? saved_.c_str() : nullptr); }
    FolderOnPath(const FolderOnPath&) = delete;
    FolderOnPath& operator=(const FolderOnPath&) = delete;

private:
    bool had_ = false;
    std::string saved_;
};

// The search update is there unless the lookup hides SetDefaultDllDirectories.
FARPROC WINAPI WithoutSearchUpdate(HMODULE module, LPCSTR name) {
    const bool byName = (reinterpret_cast<ULONG_PTR>(name) >> 16) != 0;
    if (byName && std::strcmp(name, "SetDefaultDllDirectories") == 0) return nullptr;
    return ::GetProcAddress(module, name);
}

// A library whose import lies in neither its own folder nor the system
// folder, only in a folder on the PATH: the flags of the search update keep
// that import out, so the library does not load; without the update the
// altered search takes the usual search after the library's folder, the
// PATH with it, and the import runs (its DllMain leaves "<path>.ran").
TEST(LoadLibraryFromItsFolder, TakesImportsFromThePathOnlyWithoutTheSearchUpdate) {
    const std::string e2e = std::string(SXS_TEST_BIN) + "\\e2e";
    struct Case {
        const char* name;
        FARPROC(WINAPI* lookup)(HMODULE, LPCSTR);
        bool loads;
    } cases[] = {{"search update", ::GetProcAddress, false},
                 {"no search update", WithoutSearchUpdate, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("importonpath");
        const std::string library = folder / "withhelper.dll";
        const std::string onPath = folder / "onpath";
        CreateFolders(onPath);
        ASSERT_TRUE(::CopyFileA((e2e + "\\testmsxml\\msxml4.dll").c_str(), library.c_str(), TRUE));
        ASSERT_TRUE(::CopyFileA((e2e + "\\planted\\sxsmsxmlhelper.dll").c_str(),
                                (onPath + "\\sxsmsxmlhelper.dll").c_str(), TRUE));
        const FolderOnPath path(onPath);
        const SavedSeam lookup(GetSystemFunctionCalls().getProcAddress, c.lookup);
        const LibraryHandle loaded(LoadLibraryFromItsFolder(library.c_str()));
        EXPECT_EQ(c.loads, loaded.IsValid());
        EXPECT_EQ(c.loads, PathExists(onPath + "\\sxsmsxmlhelper.dll.ran"));
    }
}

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
