// Nothing of the user's own environment decides which msxml4.dll the shipped
// sxsmender.exe loads when it re-registers: a variable the user sets (in
// HKEY_CURRENT_USER\Environment and in the environment the run inherits, as
// an elevated run inherits its user's) does not expand the registered server
// path, and the user's PATH is not searched; the machine's own variables and
// Path are. Marker DLLs (PlantedDll.cpp, "<its path>.ran" once it runs) lie
// in the user's folder (and in its system32, for SystemRoot), in two folders
// of the machine's and behind a network share (Wine's dosdevices\unc maps
// \\sxshost\share to the first of them), with Wine told to prefer native
// copies of msxml4.dll as Windows does for every DLL outside its known ones.
#include "BrokenRegistrationRun.h"
#include "HostFiles.h"
#include "NamedCases.h"
#include "PlantedLibraries.h"

#include <cstring>
#include <memory>

namespace {

using namespace msxmlkeys;

const char* const FolderVariable = "SxsMsxmlFolder";

struct EnvironmentCase {
    const char* name;
    // The server path as REG_EXPAND_SZ; null leaves the machine's.
    const char* serverPath;
    // Set to the user's folder in the user's environment, or null.
    const char* userVariable;
    // In front of the user's PATH, or null.
    const char* userPath;
    // FolderVariable in the machine's Environment key, or null.
    const char* machineVariable;
    // In front of the machine's Path, or null.
    const char* machinePath;
    bool systemAside;  // the system's msxml4.dll moved away
    // The check's rows after entry 269. <U> stands for the user's folder,
    // <M> and <N> for the machine's, <Y> for the system folder, <R> for the
    // server path as the machine registers it, <E> for the error text of a
    // library that was not found.
    std::vector<std::string> rows;
    std::vector<std::string> ran;  // the markers that ran: "<U>\\system32", "<M>", ...
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.name; }

const char* const Loading288 = "Debug 288 Loading msxml4.dll from '";
const char* const Loading298 = "Debug 298 Loading msxml4.dll from '<Y>\\msxml4.dll'.";
const char* const Loading306 = "Debug 306 Loading msxml4.dll from 'msxml4.dll'.";
const char* const NotLoaded = "Error 326 Could not load msxml4.dll. <E>";
const std::string StillNotWhole = StillNotWholeRow(msxmlkeys::FirstTypeLibKey);

std::vector<std::string> LoadedFrom(const std::string& folder) {
    return {"Debug 313 Loaded msxml4.dll from '" + folder + "\\msxml4.dll'.",
            CallingRow(folder + "\\msxml4.dll"),
            "Info 321 Successfully invoked DllRegisterServer in '" + folder + "\\msxml4.dll'."};
}

// A marker DLL registers nothing: the run's check after the re-registration
// says so.
std::vector<std::string> MarkerLoadedFrom(const std::string& folder) {
    std::vector<std::string> rows = LoadedFrom(folder);
    rows.push_back(StillNotWhole);
    return rows;
}

std::vector<std::string> Rows(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> rows;
    for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

const EnvironmentCase Cases[] = {
    // Wine sets SystemRoot anew in every process it starts: here only the
    // user's registry value differs (msxml_registration_tests sets it in the
    // checking process itself).
    {"UsersSystemRootDoesNotExpandTheServerPath", "%SystemRoot%\\system32\\msxml4.dll",
     "SystemRoot", nullptr, nullptr, nullptr, false,
     Rows({{std::string(Loading288) + "<Y>\\msxml4.dll' (InprocServer32)."}, LoadedFrom("<Y>")}),
     {}},
    {"MachineVariableOfTheKeyExpandsIt", "%SxsMsxmlFolder%\\msxml4.dll", FolderVariable,
     nullptr, "<M>", nullptr, false,
     Rows({{std::string(Loading288) + "<M>\\msxml4.dll' (InprocServer32)."},
           MarkerLoadedFrom("<M>")}),
     {"<M>"}},
    {"UsersOwnVariableLeavesItUnusable", "%SxsMsxmlFolder%\\msxml4.dll", FolderVariable,
     nullptr, nullptr, nullptr, false,
     Rows({{std::string(Loading288) + "%SxsMsxmlFolder%\\msxml4.dll' (InprocServer32).",
            Loading298},
           LoadedFrom("<Y>")}),
     {}},
    {"UsersPathIsNotSearched", nullptr, nullptr, "<U>", nullptr, nullptr, true,
     {std::string(Loading288) + "<R>' (InprocServer32).", Loading298, Loading306, NotLoaded,
      StillNotWhole},
     {}},
    {"MachinesPathIsSearched", nullptr, nullptr, nullptr, nullptr, "<M>", true,
     Rows({{std::string(Loading288) + "<R>' (InprocServer32).", Loading298, Loading306},
           MarkerLoadedFrom("<M>")}),
     {"<M>"}},
    {"NetworkShareOnTheMachinesPathIsNotTaken", nullptr, nullptr, nullptr, nullptr,
     "\\\\sxshost\\share;\\\\?\\UNC\\sxshost\\share", true,
     {std::string(Loading288) + "<R>' (InprocServer32).", Loading298, Loading306, NotLoaded,
      StillNotWhole},
     {}},
    {"FirstMachinePathFolderIsTheOneLoaded", nullptr, nullptr, nullptr, nullptr, "<M>;<N>", true,
     Rows({{std::string(Loading288) + "<R>' (InprocServer32).", Loading298, Loading306},
           MarkerLoadedFrom("<M>")}),
     {"<M>"}},
};

class UserEnvironment : public BrokenRegistrationRun,
                        public ::testing::WithParamInterface<EnvironmentCase> {
protected:
    void SetUp() override {
        BrokenRegistrationRun::SetUp();
        if (HasFatalFailure()) return;
        SetRegistryString(HKEY_CURRENT_USER, AppDefaults() + "\\DllOverrides", "msxml4",
                          "native,builtin");
        CreateFolders(user_ / "system32");
        for (const std::string& folder : MarkerFolders())
            ASSERT_TRUE(::CopyFileA(PlantedDll("msxml4.dll").c_str(),
                                    Filled(folder + "\\msxml4.dll").c_str(), FALSE))
                << folder;
        // \\sxshost\share leads to the machine's first folder.
        const std::string drive = UnixPath("C:\\");
        ASSERT_NE("", drive);
        share_ = drive + "../dosdevices/unc/sxshost";
        ASSERT_TRUE(RunOnHost("mkdir -p '" + share_ + "' && ln -sfn '" +
                              UnixPath(machine_.Path()) + "' '" + share_ + "/share'"));
        ASSERT_TRUE(PathExists("\\\\sxshost\\share\\msxml4.dll")) << "no share through Wine";
    }
    void TearDown() override {
        systemDll_.reset();
        RunOnHost("rm -rf '" + share_ + "'");
    }

    static std::vector<std::string> MarkerFolders() {
        return {"<U>", "<U>\\system32", "<M>", "<N>"};
    }

    std::string Filled(std::string text) const {
        const std::pair<const char*, std::string> places[] = {
            {"<U>", user_.Path()},   {"<M>", machine_.Path()},
            {"<N>", second_.Path()}, {"<Y>", SystemFolder()},
            {"<R>", serverPath_},    {"<E>", LoggedError(ERROR_MOD_NOT_FOUND)},
        };
        for (const auto& place : places)
            for (size_t at; (at = text.find(place.first)) != std::string::npos;)
                text.replace(at, std::strlen(place.first), place.second);
        return text;
    }

    ScratchFolder user_{"userfolder"};
    ScratchFolder machine_{"machinefolder"};
    ScratchFolder second_{"machinefolder2"};
    ScratchFolder keep_{"keep"};
    std::string share_;  // the host's side of \\sxshost
    SavedMachineVariable machinePath_{"Path"};
    SavedMachineVariable machineVariable_{FolderVariable};
    SavedUserVariable userPath_{"Path"};
    SavedUserVariable userSystemRoot_{"SystemRoot"};
    SavedUserVariable userVariable_{FolderVariable};
    std::unique_ptr<SetAside> systemDll_;  // goes before keep_
};

TEST_P(UserEnvironment, DecidesNothingTheMachineDoesNot) {
    const EnvironmentCase& c = GetParam();
    if (c.serverPath)
        SetRegistryString(HKEY_LOCAL_MACHINE, std::string("Software\\Classes\\") + ServerKey, "",
                          c.serverPath, REG_EXPAND_SZ);
    if (c.userVariable) {
        SavedUserVariable& user =
            std::string(c.userVariable) == "SystemRoot" ? userSystemRoot_ : userVariable_;
        user.Set(user_.Path());
    }
    if (c.userPath) userPath_.Prepend(Filled(c.userPath));
    if (c.machineVariable) machineVariable_.Set(Filled(c.machineVariable));
    if (c.machinePath) machinePath_.Prepend(Filled(c.machinePath));
    if (c.systemAside) {
        systemDll_ = std::make_unique<SetAside>(SystemFolder() + "\\msxml4.dll",
                                                keep_ / "msxml4.dll");
        ASSERT_TRUE(systemDll_->Moved());
    }

    EXPECT_EQ(0, Run());
    std::vector<std::string> expected = UpToTheThirdPlace();
    expected.resize(3);  // entries 212 and 269, the re-registration process's first
    for (const std::string& row : c.rows) expected.push_back(Filled(row));
    EXPECT_EQ(expected, CheckEntries());
    for (const std::string& folder : MarkerFolders()) {
        bool ran = false;
        for (const std::string& expectedRan : c.ran) ran = ran || expectedRan == folder;
        EXPECT_EQ(ran, PathExists(Filled(folder + "\\msxml4.dll.ran"))) << folder;
    }
}

INSTANTIATE_TEST_SUITE_P(, UserEnvironment, ::testing::ValuesIn(Cases), CaseName());

}  // namespace
