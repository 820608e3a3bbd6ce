// The system's own side-by-side loader as the judge of the store the tool
// repairs: a client (sxs_client.exe) whose application manifest depends on
// one of the six assemblies activates it and loads the assembly's DLL by
// name. Under Wine 8.0 the loader looks in WinSxS\Manifests for
// "<arch>_<name>_<token>_<major>.<minor>.*.*_*_*.manifest" (file names of any
// language part, the XP names among them), takes the highest build and
// revision there, refuses a manifest whose own version has another major or
// minor or a lower build or revision, follows the manifest's dependencies
// the same way, and loads the DLL from the folder of the manifest's base name
// under WinSxS. Wine's own MSXML 4.0 SP1 assembly (the "_none_deadbeef"
// manifest and folder) is moved aside for each test, so that only the
// store's own files can resolve. The DLLs are stand-ins (a loadable DLL),
// taken native first.
#include "CallerTrace.h"
#include "NamedCases.h"
#include "PlantedLibraries.h"
#include "RegistrySnapshot.h"
#include "ShippedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace {

const char* const WineOwnSp1 = "x86_microsoft.msxml2_6bd6b9abf345378f_4.1.0.0_none_deadbeef";
const std::string ClientExe = std::string(SXS_TEST_BIN) + "\\loader\\sxs_client.exe";
const std::string StandInDll = std::string(SXS_TEST_BIN) + "\\e2e\\planted\\msxml4.dll";

// What the client asks for: the identity of one row's assembly.
struct Dependency {
    const char* name;
    const char* version;
};
const Dependency Dependencies[SideBySideStore::RowCount] = {
    {"Microsoft.MSXML2", "4.0.2.0"},  {"Microsoft.MSXML2R", "4.0.2.0"},
    {"Microsoft.MSXML2", "4.1.0.0"},  {"Microsoft.MSXML2R", "4.1.0.0"},
    {"Microsoft.MSXML2", "4.20.9818.0"}, {"Microsoft.MSXML2", "4.20.9821.0"},
};

std::string ClientManifest(int row) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
                       "manifestVersion=\"1.0\">\r\n"
                       "  <assemblyIdentity type=\"win32\" name=\"Quorvant.SxsClient\" "
                       "version=\"1.0.0.0\" processorArchitecture=\"x86\"/>\r\n"
                       "  <dependency><dependentAssembly>\r\n"
                       "    <assemblyIdentity type=\"win32\" name=\"") +
           Dependencies[row].name + "\" version=\"" + Dependencies[row].version +
           "\" processorArchitecture=\"x86\" publicKeyToken=\"6bd6b9abf345378f\"/>\r\n"
           "  </dependentAssembly></dependency>\r\n"
           "</assembly>\r\n";
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// One damage to an installed manifest, given its embedded bytes.
using Damage = std::function<void(SideBySideStore&, int row)>;

void Emptied(SideBySideStore& store, int row) { store.WriteManifest(row, ""); }
void CutInHalf(SideBySideStore& store, int row) {
    const std::string bytes = SideBySideStore::EmbeddedManifest(row);
    store.WriteManifest(row, bytes.substr(0, bytes.size() / 2));
}
void Missing(SideBySideStore& store, int row) { RemovePath(store.ManifestPath(row)); }
void AssemblyTagDamaged(SideBySideStore& store, int row) {
    std::string bytes = SideBySideStore::EmbeddedManifest(row);
    const size_t tag = bytes.find("<assembly ");
    ASSERT_NE(std::string::npos, tag);
    bytes[tag + 6] = 'I';  // "<assembIy "
    store.WriteManifest(row, bytes);
}
// The assembly's own version with a lower minor part: "4.1.0.0" becomes
// "4.0.0.0", one byte.
void VersionLowered(SideBySideStore& store, int row) {
    std::string bytes = SideBySideStore::EmbeddedManifest(row);
    const std::string version = std::string("version=\"") + Dependencies[row].version + "\"";
    const size_t at = bytes.find(version);
    ASSERT_NE(std::string::npos, at);
    bytes[at + 11] = '0';
    store.WriteManifest(row, bytes);
}
void Undamaged(SideBySideStore&, int) {}

struct DamageCase {
    const char* name;
    int row;           // the damaged row, whose assembly the client asks for
    Damage damage;
    bool refused;      // the client is refused before the run
    int absentRow;     // a row whose assembly is not installed, or -1
};

const DamageCase DamageCases[] = {
    {"Sp1Emptied", RowSp1, Emptied, true, -1},
    {"Sp1CutInHalf", RowSp1, CutInHalf, true, -1},
    {"Sp1Missing", RowSp1, Missing, true, -1},
    {"Sp1AssemblyTagDamaged", RowSp1, AssemblyTagDamaged, true, -1},
    {"Sp1VersionLowered", RowSp1, VersionLowered, true, -1},
    {"Sp1ResourceMissing", RowSp1Res, Missing, true, -1},
    {"Sp1ResourceCutInHalf", RowSp1Res, CutInHalf, true, -1},
    {"Msxml40Emptied", Row40, Emptied, true, -1},
    {"Msxml40ResourceAssemblyTagDamaged", Row40Res, AssemblyTagDamaged, true, -1},
    {"Sp2LaterBuildCutInHalf", RowSp2Later, CutInHalf, true, -1},
    // The loader takes the later build for the earlier one: the earlier
    // build is judged alone.
    {"Sp2EmptiedWithoutTheLaterBuild", RowSp2, Emptied, true, RowSp2Later},
    {"Msxml40Undamaged", Row40, Undamaged, false, -1},
    {"Msxml40ResourceUndamaged", Row40Res, Undamaged, false, -1},
    {"Sp1Undamaged", RowSp1, Undamaged, false, -1},
    {"Sp1ResourceUndamaged", RowSp1Res, Undamaged, false, -1},
    {"Sp2Undamaged", RowSp2, Undamaged, false, RowSp2Later},
    {"Sp2LaterBuildUndamaged", RowSp2Later, Undamaged, false, -1},
};

class StoreResolution : public ShippedRun, public ::testing::WithParamInterface<DamageCase> {
protected:
    void SetUp() override {
        ShippedRun::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(wineOwnManifest_.Moved()) << "Wine's own SP1 manifest not moved aside";
        ASSERT_TRUE(wineOwnFolder_.Moved()) << "Wine's own SP1 folder not moved aside";
        SetRegistryString(HKEY_CURRENT_USER, clientDefaults_ + "\\DllOverrides", "msxml4",
                          "native,builtin");
        SetRegistryString(HKEY_CURRENT_USER, clientDefaults_ + "\\DllOverrides", "msxml4r",
                          "native,builtin");
        for (int row = 0; row < SideBySideStore::RowCount; ++row) {
            if (row == GetParam().absentRow) continue;
            store.InstallDll(row);
            ASSERT_TRUE(::CopyFileA(StandInDll.c_str(), store.DllPath(row).c_str(), FALSE));
            store.WriteCorrectManifest(row);
        }
    }

    // The client of the row's assembly: the path of the DLL it loaded, or
    // what refused it.
    std::string Resolve(int row) const {
        const std::string manifest = client_ / ("client-" + std::to_string(row) + ".manifest");
        const std::string report = client_ / "report.txt";
        EXPECT_TRUE(WriteFileBytes(manifest, ClientManifest(row)));
        RemovePath(report);
        RunProcess("\"" + ClientExe + "\" \"" + manifest + "\" " +
                   SideBySideStore::Rows[row].dll + " \"" + report + "\"");
        return ReadFileBytes(report);
    }

    const std::string windows_ = [] {
        char folder[MAX_PATH] = {};
        ::GetWindowsDirectoryA(folder, MAX_PATH);
        return std::string(folder) + "\\winsxs\\";
    }();
    SetAside wineOwnManifest_{windows_ + "manifests\\" + WineOwnSp1 + ".manifest",
                              windows_ + "manifests\\" + WineOwnSp1 + ".manifest.aside"};
    SetAside wineOwnFolder_{windows_ + WineOwnSp1, windows_ + WineOwnSp1 + ".aside"};
    const std::string clientDefaults_ = "Software\\Wine\\AppDefaults\\sxs_client.exe";
    RegistrySnapshot clientSettings_{HKEY_CURRENT_USER, clientDefaults_};
    ScratchFolder client_{"sxs-client"};
};

TEST_P(StoreResolution, ResolvesTheStoresOwnAssemblyAfterTheRun) {
    const int row = GetParam().row;
    const std::string loaded = Lower(SideBySideStore::DllPath(row));
    GetParam().damage(store, row);
    if (HasFatalFailure()) return;

    const std::string before = Resolve(row);
    if (GetParam().refused)
        EXPECT_EQ("CreateActCtx 14001", before) << "the damaged store before the run";
    else
        EXPECT_EQ(loaded, Lower(before)) << "the undamaged store before the run";

    const int result = Run();
    EXPECT_TRUE(result == 0 || result == 1) << result;
    EXPECT_EQ(loaded, Lower(Resolve(row))) << "the store after the run";
}

INSTANTIATE_TEST_SUITE_P(, StoreResolution, ::testing::ValuesIn(DamageCases), CaseName());

}  // namespace
