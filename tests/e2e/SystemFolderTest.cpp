// Every library the run loads comes from the system folder, whoever asks for
// it and however its folder is spelled. DLLs planted under the name of every
// library a run loads after process start lie beside the program and in its
// current folder, with Wine told to prefer such native DLLs as Windows does
// for every DLL outside its known ones: the libraries the program loads
// itself, what the system's DLLs load by name during a run (a +loaddll trace
// of every path under Wine: atl100.dll, an import of Wine's msxml4.dll, and
// uxtheme.dll, loaded for the message box) and the names such loads have on
// Windows. No planted DLL may run, except what also runs in a do-nothing
// program with the same imports started the same way: under Wine, user32
// imports version.dll at process start, before any code of a program runs.
//
// Each case runs twice: with the shipped sxsmender.exe, whose start step
// limits the search to the system folder (Wine has SetDefaultDllDirectories),
// and with the program's own WinMain told that kernel32 lacks that function,
// so that the start step loads the libraries ahead instead.
#include "BrokenRegistrationRun.h"
#include "NamedCases.h"
#include "PlantedLibraries.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <memory>
#include <set>

namespace {

using namespace msxmlkeys;

const char* const PlantedNames[] = {
    "version.dll",  "psapi.dll",   "shfolder.dll", "msxml4.dll",    "atl100.dll",
    "uxtheme.dll",  "dwmapi.dll",  "cryptbase.dll", "propsys.dll",  "apphelp.dll",
    "userenv.dll",  "setupapi.dll", "oleacc.dll",  "clbcatq.dll",   "sxsmsxmlhelper.dll",
};

// The stand-in msxml4.dll and the helper it imports (TestMsxml.cpp).
const std::string TestMsxmlFolder = std::string(SXS_TEST_BIN) + "\\e2e\\testmsxml";
const char* const HelperName = "sxsmsxmlhelper.dll";

struct Build {
    const char* name;
    const char* exe;
};

void PrintTo(const Build& build, std::ostream* out) { *out << build.name; }

const Build Builds[] = {
    {"Shipped", SXS_SHIPPED_EXE},
    {"WithoutSearchUpdate", SXS_TEST_BIN "\\e2e\\without_search_update.exe"},
};

// The DLL names of an executable's import table, lower-case and sorted.
std::vector<std::string> ImportedLibraries(const std::string& path) {
    const std::string image = ReadFileBytes(path);
    auto fits = [&](size_t offset, size_t size) { return offset + size <= image.size(); };
    std::vector<std::string> names;
    if (!fits(0, sizeof(IMAGE_DOS_HEADER))) return names;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    if (!fits(dos->e_lfanew, sizeof(IMAGE_NT_HEADERS32))) return names;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
    auto offsetOf = [&](DWORD address) -> size_t {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
            const IMAGE_SECTION_HEADER& section = sections[i];
            const DWORD size = std::max(section.SizeOfRawData, section.Misc.VirtualSize);
            if (address >= section.VirtualAddress && address < section.VirtualAddress + size)
                return address - section.VirtualAddress + section.PointerToRawData;
        }
        return image.size();
    };
    const DWORD table =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (size_t at = offsetOf(table); fits(at, sizeof(IMAGE_IMPORT_DESCRIPTOR));
         at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(image.data() + at);
        if (entry->Name == 0) break;
        const size_t name = offsetOf(entry->Name);
        if (!fits(name, 1)) break;
        names.push_back(LowerCase(image.c_str() + name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class SystemFolderRun : public BrokenRegistrationRun,
                        public ::testing::WithParamInterface<Build> {
protected:
    void SetUp() override {
        BrokenRegistrationRun::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(::CopyFileA(GetParam().exe, exe_.c_str(), FALSE)) << GetParam().exe;
        CreateFolders(below_);
        for (const char* name : PlantedNames) {
            const std::string stem = std::string(name, std::strlen(name) - 4);
            SetRegistryString(HKEY_CURRENT_USER, AppDefaults() + "\\DllOverrides",
                              stem.c_str(), "native,builtin");
            for (const std::string& folder : {program_.Path(), current_.Path(), below_,
                                              baselineProgram_.Path(), baselineCurrent_.Path()})
                ASSERT_TRUE(::CopyFileA(PlantedDll(name).c_str(), (folder + "\\" + name).c_str(),
                                        FALSE))
                    << folder << "\\" << name;
        }
        // The MemUsage column makes the log load psapi.dll.
        SetRegistryString(HKEY_LOCAL_MACHINE, "Software\\Quorvant\\Logging\\sxsmender.exe\\Columns",
                          "6", "MemUsage");
        MeasureBaseline();
    }

    // The do-nothing program, as sxsmender.exe (so that the same DLL
    // overrides apply) beside the planted DLLs, started from a folder that
    // holds them too.
    void MeasureBaseline() {
        const std::string exe = baselineProgram_ / "sxsmender.exe";
        ASSERT_TRUE(::CopyFileA(SXS_TEST_BIN "\\e2e\\do_nothing.exe", exe.c_str(), FALSE));
        ASSERT_EQ(ImportedLibraries(exe_), ImportedLibraries(exe));
        ASSERT_EQ(0, RunProcess("\"" + exe + "\"", 120000, baselineCurrent_.Path().c_str()));
        std::string shown;
        for (const char* name : PlantedNames) {
            if (PathExists(baselineProgram_ / name + ".ran")) {
                baseline_.insert(std::string("program ") + name);
                shown += std::string(" ") + name + " (beside it)";
            }
            if (PathExists(baselineCurrent_ / name + ".ran")) {
                baseline_.insert(std::string("current ") + name);
                shown += std::string(" ") + name + " (current folder)";
            }
        }
        std::printf("Planted DLLs that run at process start:%s\n",
                    shown.empty() ? " none" : shown.c_str());
    }

    // No planted DLL ran beyond the baseline; the program read its version
    // with the system's version functions (the planted ones give 0.0.0.0).
    void ExpectNonePlantedRan(const Caller& caller = Caller::current()) const {
        const CallerTrace trace(caller);
        const std::pair<const char*, std::string> places[] = {
            {"program", program_.Path()}, {"current", current_.Path()}, {"below", below_}};
        for (const auto& place : places)
            for (const char* name : PlantedNames) {
                if (!PathExists(place.second + "\\" + name + ".ran")) continue;
                EXPECT_EQ(1u, baseline_.count(std::string(place.first) + " " + name))
                    << "ran: " << place.second << "\\" << name;
            }
        ExpectOwnVersionLogged();
    }

    // Forgets what earlier runs of a test left, so that a case of a table
    // is judged on its own run.
    void RemoveRanMarkers() const {
        for (const std::string& folder : {program_.Path(), current_.Path(), below_})
            for (const char* name : PlantedNames)
                ::DeleteFileA((folder + "\\" + name + ".ran").c_str());
    }

    void SetSystemMsxmlAside() {
        systemDll_ = std::make_unique<SetAside>(SystemFolder() + "\\msxml4.dll",
                                                keep_ / "msxml4.dll");
        ASSERT_TRUE(systemDll_->Moved());
    }

    // The stand-in msxml4.dll and its helper in a folder of their own.
    void InstallTestMsxml(const std::string& folder) const {
        for (const char* name : {"msxml4.dll", HelperName})
            ASSERT_TRUE(::CopyFileA((TestMsxmlFolder + "\\" + name).c_str(),
                                    (folder + "\\" + name).c_str(), FALSE))
                << name;
    }

    std::vector<std::string> RegisteredFrom(const std::string& dll) const {
        std::vector<std::string> expected = UpToTheThirdPlace();
        expected.push_back("Debug 313 Loaded msxml4.dll from '" + dll + "'.");
        expected.push_back(CallingRow(dll));
        expected.push_back("Info 321 Successfully invoked DllRegisterServer in '" + dll + "'.");
        return expected;
    }

    std::vector<std::string> NotFound() const {
        std::vector<std::string> expected = UpToTheThirdPlace();
        expected.push_back("Error 326 Could not load msxml4.dll. " +
                           LoggedError(ERROR_MOD_NOT_FOUND));
        expected.push_back(StillNotWholeRow(FirstTypeLibKey));
        return expected;
    }

    ScratchFolder current_{"current"};
    std::string below_ = current_ / "below";
    ScratchFolder baselineProgram_{"baseline"};
    ScratchFolder baselineCurrent_{"baselinecurrent"};
    std::set<std::string> baseline_;  // "<place> <name>" of each planted DLL that ran there
    ScratchFolder keep_{"keep"};
    SavedMachineVariable path_{"Path"};  // the machine's
    std::unique_ptr<SetAside> systemDll_;  // goes before keep_
};

// Every path: msxml4.dll loaded and re-registering, logging with MemUsage,
// a critical row missing so that the box shows and the article opens.
TEST_P(SystemFolderRun, EveryPathTakesItsLibrariesFromTheSystemFolder) {
    store.RemoveDll(3);
    RemovePath(OpenedUrlsFile());
    EXPECT_EQ(3, Run(current_.Path()));
    EXPECT_EQ("https://support.quorvant.com/ArticleViewer/511\n", AwaitOpenedUrls());
    ExpectNonePlantedRan();
    const std::string system = SystemFolder() + "\\msxml4.dll";
    EXPECT_EQ((std::vector<std::string>{
                  UpToTheThirdPlace()[0], UpToTheThirdPlace()[1], UpToTheThirdPlace()[2],
                  UpToTheThirdPlace()[3],
                  "Debug 313 Loaded msxml4.dll from '" + system + "'.",
                  CallingRow(system),
                  "Info 321 Successfully invoked DllRegisterServer in '" + system + "'.",
              }),
              CheckEntries());
    EXPECT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
}

// Found on the machine's Path only: its import lies beside it and nowhere
// else, and one of that name is planted beside the program.
TEST_P(SystemFolderRun, MsxmlOnPathTakesItsImportFromItsOwnFolder) {
    SetSystemMsxmlAside();
    ScratchFolder onPath("onpath");
    InstallTestMsxml(onPath.Path());
    path_.Prepend(onPath.Path());

    EXPECT_EQ(0, Run(current_.Path()));
    ExpectNonePlantedRan();
    EXPECT_EQ(RegisteredFrom(onPath / "msxml4.dll"), CheckEntries());
    EXPECT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
}

// A bare name as the registered server would be searched for, from the
// program's folder on: the check goes on to the system folder.
TEST_P(SystemFolderRun, BareServerNameIsPassedOver) {
    SetRegistryString(HKEY_LOCAL_MACHINE, std::string("Software\\Classes\\") + ServerKey, "",
                      "msxml4.dll");
    EXPECT_EQ(0, Run(current_.Path()));
    ExpectNonePlantedRan();
    const std::string system = SystemFolder() + "\\msxml4.dll";
    EXPECT_EQ((std::vector<std::string>{
                  UpToTheThirdPlace()[0],
                  UpToTheThirdPlace()[1],
                  UpToTheThirdPlace()[2],
                  "Debug 288 Loading msxml4.dll from 'msxml4.dll' (InprocServer32).",
                  "Debug 298 Loading msxml4.dll from '" + system + "'.",
                  "Debug 313 Loaded msxml4.dll from '" + system + "'.",
                  CallingRow(system),
                  "Info 321 Successfully invoked DllRegisterServer in '" + system + "'.",
              }),
              CheckEntries());
    EXPECT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
}

// No msxml4.dll in any place, with the program's folder, the current folder
// and relative entries (".", "below": a folder below the current one) on the
// machine's Path: the check ends with its error, and the run with the
// store's outcome.
TEST_P(SystemFolderRun, NoMsxmlAnywhereEndsWithItsErrorAndTheStoresOutcome) {
    SetSystemMsxmlAside();
    path_.Prepend(program_.Path() + ";" + current_.Path() + "\\;.;below");
    EXPECT_EQ(0, Run(current_.Path()));
    ExpectNonePlantedRan();
    EXPECT_EQ(NotFound(), CheckEntries());
}

// The real msxml4.dll, reachable only through a folder of the machine's Path
// that comes after the program's folder, relative entries and the current
// folder: registered from there.
TEST_P(SystemFolderRun, RealMsxmlReachableOnlyThroughPathIsRegistered) {
    SetSystemMsxmlAside();
    ScratchFolder onPath("onpath");
    const std::string dll = onPath / "msxml4.dll";
    ASSERT_TRUE(::CopyFileA(systemDll_->Kept().c_str(), dll.c_str(), FALSE));
    path_.Prepend(program_.Path() + ";.;below;" + current_.Path() + ";" + onPath.Path());

    EXPECT_EQ(0, Run(current_.Path()));
    ExpectNonePlantedRan();
    EXPECT_EQ(RegisteredFrom(dll), CheckEntries());
    EXPECT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
}

// The program's folder and the current folder on the machine's Path under
// other spellings, one at a time, with the system's msxml4.dll set aside: the
// last place passes over each, and finds none.
TEST_P(SystemFolderRun, OwnFoldersUnderAnySpellingArePassedOver) {
    SetSystemMsxmlAside();
    const std::string program = program_.Path();
    const std::string current = current_.Path();
    ASSERT_NE("", ShortPath(program));
    ASSERT_NE(LowerCase(program), LowerCase(ShortPath(program)));
    const std::pair<const char*, std::string> spellings[] = {
        {"the program's short name", ShortPath(program)},
        {"the program's with \\\\?\\", "\\\\?\\" + program},
        {"the program's with trailing backslashes", program + "\\\\"},
        {"the program's with a trailing dot", program + "."},
        {"the program's in capitals", UpperCase(program)},
        {"the current short name", ShortPath(current)},
        {"the current with \\\\?\\", "\\\\?\\" + current},
    };
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(std::string(spelling.first) + ": " + spelling.second);
        path_.Prepend(spelling.second);
        RemoveRanMarkers();
        EXPECT_EQ(0, Run(current));
        ExpectNonePlantedRan();
        EXPECT_EQ(NotFound(), CheckEntries());
    }
}

INSTANTIATE_TEST_SUITE_P(, SystemFolderRun, ::testing::ValuesIn(Builds), CaseName());

// What is no full folder, and what is no library, ends nothing: a
// drive-relative entry ("C:below", a folder below the current one, where a
// DLL is planted) is passed over, and so is a folder named msxml4.dll; the
// stand-in msxml4.dll in a later folder is loaded.
class LastPlace : public SystemFolderRun {};

TEST_P(LastPlace, PassesOverWhatIsNoFullFolderOrNoLibrary) {
    SetSystemMsxmlAside();
    ScratchFolder notALibrary("notalibrary");
    CreateFolders(notALibrary / "msxml4.dll");
    ScratchFolder onPath("onpath");
    InstallTestMsxml(onPath.Path());
    path_.Prepend("C:below;" + notALibrary.Path() + ";" + onPath.Path());

    EXPECT_EQ(0, Run(current_.Path()));
    ExpectNonePlantedRan();
    EXPECT_EQ(RegisteredFrom(onPath / "msxml4.dll"), CheckEntries());
    EXPECT_EQ(TypeLibrary, GetRegistryText(HKEY_CLASSES_ROOT, FirstTypeLibKey, ""));
}

INSTANTIATE_TEST_SUITE_P(, LastPlace, ::testing::Values(Builds[0]), CaseName());

}  // namespace
