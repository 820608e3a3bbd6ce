#include "ManifestRepair.h"

#include "FileOperations.h"
#include "ManifestCatalogue.h"
#include "NamedFolders.h"
#include "RepairLog.h"
#include "RepairSystemCalls.h"
#include "RunEntries.h"
#include "StoreFiles.h"
#include "WindowsVersion.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A repair changes the store; a verification (/verify) only tells what a
// repair would change.
enum class RunMode { Repair, Verify };

void RaiseTo(RepairResult& result, RepairResult atLeast) {
    if (result < atLeast) result = atLeast;
}

unsigned HandleValue(const void* handle) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle));
}

// True on Windows XP (5.1) or later; a kernel without the version functions
// fails the test.
bool IsWindowsXpOrLater() {
    const WindowsVersionAnswer xp = AskWindowsVersion(5, 1);
    if (!xp.answered) {
        RepairLog(LogSeverity::Error, SxsMenderEntry::VersionFunctionsMissing,
                  L"Couldn't get address of VerifyVersionInfo function.");
        return false;
    }
    RepairLogFormat(LogSeverity::Info, RepairCategory, SxsMenderEntry::VersionTestAnswer,
                    L"VerifyVersionInfo returned 0x%08X.", static_cast<unsigned>(xp.orLater));
    return xp.orLater != FALSE;
}

struct EmbeddedManifest {
    const void* bytes = nullptr;
    DWORD size = 0;
};

// Finds, loads and locks the row's embedded manifest; false (with its error
// entry logged) when any step fails.
bool LoadEmbeddedManifest(int32_t resourceId, EmbeddedManifest& manifest) {
    RepairSystemCalls& calls = GetRepairSystemCalls();
    HMODULE module = ::GetModuleHandleA(nullptr);
    HRSRC found = calls.findResource(module, MAKEINTRESOURCEA(resourceId),
                                     MAKEINTRESOURCEA(24) /* RT_MANIFEST */);
    if (!found) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, SxsMenderEntry::ResourceNotFound,
                        L"Couldn't find manifest (resource %d)!", resourceId);
        return false;
    }
    manifest.size = ::SizeofResource(module, found);
    RepairLogFormat(LogSeverity::Info, RepairCategory, SxsMenderEntry::LoadingResource,
                    L"File exists; loading resource %d with size %d.", resourceId,
                    static_cast<int>(manifest.size));
    HGLOBAL loaded = calls.loadResource(module, found);
    if (!loaded) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, SxsMenderEntry::ResourceNotLoaded,
                        L"Couldn't load manifest (HRSRC 0x%08X)!", HandleValue(found));
        return false;
    }
    manifest.bytes = calls.lockResource(loaded);
    if (!manifest.bytes) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, SxsMenderEntry::ResourceNotLocked,
                        L"Couldn't lock manifest (HGLOBAL 0x%08X)!", HandleValue(loaded));
        return false;
    }
    return true;
}

enum class InstalledManifest {
    Identical,
    Differs,
    Unreadable,  // not opened, or not read whole: a rewrite puts it right
};

// Compares the installed manifest with the embedded one.
InstalledManifest CompareInstalledManifest(const std::wstring& manifestPath,
                                           const EmbeddedManifest& manifest) {
    RepairLog(LogSeverity::Info, SxsMenderEntry::CheckingContents,
              L"Manifest exists; checking contents.");
    FileHandle file = OpenInstalledManifest(manifestPath);
    if (!file.IsValid()) return InstalledManifest::Unreadable;  // its entry says why
    // A size of 4 GiB or more differs, whatever its low part; it is shown as
    // the all-ones size.
    DWORD sizeHigh = 0;
    DWORD fileSize = ::GetFileSize(file.Get(), &sizeHigh);
    if (sizeHigh != 0) fileSize = INVALID_FILE_SIZE;
    if (fileSize != manifest.size) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, SxsMenderEntry::SizesDiffer,
                        L"File size is %d but resource size is %d!", static_cast<int>(fileSize),
                        static_cast<int>(manifest.size));
        return InstalledManifest::Differs;
    }
    std::vector<char> contents(fileSize);
    DWORD bytesRead = 0;
    GetRepairSystemCalls().readFile(file.Get(), contents.data(), fileSize, &bytesRead, nullptr);
    if (bytesRead != fileSize) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, SxsMenderEntry::ReadShort,
                        L"Only read %d bytes from file (file size: %d)!",
                        static_cast<int>(bytesRead), static_cast<int>(fileSize));
        return InstalledManifest::Unreadable;
    }
    if (std::memcmp(manifest.bytes, contents.data(), manifest.size) != 0) {
        RepairLog(LogSeverity::Error, SxsMenderEntry::ContentsDiffer,
                  L"File and resource manifests differ!");
        return InstalledManifest::Differs;
    }
    RepairLog(LogSeverity::Info, SxsMenderEntry::ContentsIdentical,
              L"Resource and file are identical.");
    return InstalledManifest::Identical;
}

// Writes the embedded manifest through a new file and puts it in place
// (StoreFiles.h); on any failure the installed manifest stays as it was.
// A verification tells that it would.
void RewriteManifest(const std::wstring& manifestPath, const EmbeddedManifest& manifest,
                     RunMode mode, RepairResult& result) {
    if (mode == RunMode::Verify) {
        RepairLogFormat(LogSeverity::Info, RepairCategory, SxsMenderEntry::ManifestWouldBeRepaired,
                        L"Would repair manifest '%s'; /verify changes nothing.",
                        manifestPath.c_str());
        RaiseTo(result, RepairFixed);
        return;
    }
    RepairLogFormat(LogSeverity::Info, RepairCategory, SxsMenderEntry::RepairingManifest,
                    L"Attempting to repair manifest '%s'.", manifestPath.c_str());
    if (!RewriteThroughNewFile(manifestPath, manifest.bytes, manifest.size)) {
        RaiseTo(result, RepairFailed);
        return;
    }
    RepairLogFormat(LogSeverity::Info, RepairCategory, SxsMenderEntry::ManifestWritten,
                    L"Successfully wrote '%s'.", manifestPath.c_str());
    RaiseTo(result, RepairFixed);
}

// The entries of one kind of file left behind for an assembly whose DLL is
// absent: the error entry that finds it (category ResourceManifests), then
// one of the three outcomes of its deletion.
struct OrphanEntries {
    int32_t found;
    const wchar_t* foundText;
    int32_t deleted;
    int32_t deletedElsewhere;
    int32_t notDeleted;
    int32_t wouldBeDeleted;
};

const OrphanEntries ManifestOrphan = {
    .found = ResourceManifestsEntry::OrphanedManifest,
    .foundText = L"Manifest file '%s' exists, but no DLL is present!",
    .deleted = SxsMenderEntry::OrphanedManifestDeleted,
    .deletedElsewhere = SxsMenderEntry::OrphanedManifestDeletedElsewhere,
    .notDeleted = SxsMenderEntry::OrphanedManifestNotDeleted,
    .wouldBeDeleted = SxsMenderEntry::OrphanedManifestWouldBeDeleted,
};

const OrphanEntries CatalogOrphan = {
    .found = ResourceManifestsEntry::OrphanedCatalog,
    .foundText = L"Security catalog file '%s' exists, but no DLL is present!",
    .deleted = SxsMenderEntry::OrphanedCatalogDeleted,
    .deletedElsewhere = SxsMenderEntry::OrphanedCatalogDeletedElsewhere,
    .notDeleted = SxsMenderEntry::OrphanedCatalogNotDeleted,
    .wouldBeDeleted = SxsMenderEntry::OrphanedCatalogWouldBeDeleted,
};

void DeleteOrphan(const std::wstring& path, const OrphanEntries& entries, RunMode mode,
                  RepairResult& result) {
    if (!FileExists(path)) return;
    RepairLogFormat(LogSeverity::Error, OrphanCategory, entries.found, entries.foundText,
                    path.c_str());
    if (mode == RunMode::Verify) {
        RepairLogFormat(LogSeverity::Info, RepairCategory, entries.wouldBeDeleted,
                        L"Would delete '%s'; /verify changes nothing.", path.c_str());
        RaiseTo(result, RepairFixed);
        return;
    }
    DWORD error = NO_ERROR;
    switch (DeleteStrayFile(path, error)) {
    case StrayFileDeletion::Deleted:
        RepairLogFormat(LogSeverity::Info, RepairCategory, entries.deleted,
                        L"Successfully deleted '%s'.", path.c_str());
        RaiseTo(result, RepairFixed);
        break;
    case StrayFileDeletion::AlreadyGone:
        RepairLogFormat(LogSeverity::Info, RepairCategory, entries.deletedElsewhere,
                        L"'%s' was deleted by another process.", path.c_str());
        RaiseTo(result, RepairFixed);
        break;
    case StrayFileDeletion::Failed:
        RepairLogFormat(LogSeverity::Error, RepairCategory, entries.notDeleted,
                        L"Could not delete '%s'.", path.c_str());
        RaiseTo(result, RepairFailed);
        break;
    }
}

// One row of the catalogue: the new files that ended runs left beside its
// manifest go; then, where its DLL is installed, its manifest is compared
// and rewritten when it differs, and where it is not, a manifest or catalog
// left for it is deleted; last, for a critical row, both its files must be
// there. A verification changes none of them: it logs what would go or be
// rewritten, and of a critical row it requires the DLL alone (a repair
// writes a missing manifest, but no DLL).
void RepairRow(const ManifestEntry& row, const std::wstring& storeFolder, bool criticalTestApplies,
               RunMode mode, RepairResult& result) {
    const std::wstring dllPath =
        storeFolder + row.assemblyDirectory + L"\\" + row.dllFileName;
    const std::wstring manifestBase = storeFolder + L"Manifests\\" + row.assemblyDirectory;
    const std::wstring manifestPath = manifestBase + L".Manifest";
    RepairLogFormat(LogSeverity::Info, RepairCategory, SxsMenderEntry::CheckingForDll,
                    L"Checking for existence of '%s'.", dllPath.c_str());
    if (mode == RunMode::Verify) {
        if (ReportLeftoverNewFiles(manifestPath)) RaiseTo(result, RepairFixed);
    } else if (!DeleteLeftoverNewFiles(manifestPath)) {
        RaiseTo(result, RepairFailed);
    }

    if (FileExists(dllPath)) {
        EmbeddedManifest manifest;
        if (!LoadEmbeddedManifest(row.manifestResourceId, manifest)) {
            RaiseTo(result, RepairUnknownError);
        } else {
            InstalledManifest installed = InstalledManifest::Differs;
            RepairLogFormat(LogSeverity::Info, RepairCategory, SxsMenderEntry::CheckingForManifest,
                            L"Checking for manifest at '%s'.", manifestPath.c_str());
            if (FileExists(manifestPath)) {
                installed = CompareInstalledManifest(manifestPath, manifest);
            } else {
                RepairLog(LogSeverity::Warning, SxsMenderEntry::ManifestMissing,
                          L"Manifest doesn't exist.");
            }
            // What was not read is not known to differ: a verification cannot
            // tell, a repair rewrites it.
            if (installed == InstalledManifest::Unreadable && mode == RunMode::Verify)
                RaiseTo(result, RepairFailed);
            else if (installed != InstalledManifest::Identical)
                RewriteManifest(manifestPath, manifest, mode, result);
        }
    } else {
        RepairLogFormat(LogSeverity::Info, RepairCategory, SxsMenderEntry::DllNotInstalled,
                        L"DLL '%s' not installed; checking for extraneous manifest.",
                        dllPath.c_str());
        DeleteOrphan(manifestPath, ManifestOrphan, mode, result);
        DeleteOrphan(manifestBase + L".cat", CatalogOrphan, mode, result);
    }

    if (criticalTestApplies && row.critical &&
        (!FileExists(dllPath) || (mode == RunMode::Repair && !FileExists(manifestPath)))) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, SxsMenderEntry::CriticalFilesMissing,
                        L"One or more of the critical files '%s' or '%s' doesn't exist!",
                        dllPath.c_str(), manifestPath.c_str());
        RaiseTo(result, RepairCriticalMissing);
    }
}

RepairResult RunManifests(RunMode mode) {
    if (!IsWindowsXpOrLater()) {
        RepairLog(LogSeverity::Error, SxsMenderEntry::UnsupportedWindows,
                  L"SxsMender was launched on unsupported version of Windows.");
        return RepairUnsupportedWindows;
    }
    // From Windows 6.0 on, the store names its assembly folders otherwise (no
    // "x-ww"), so the XP folder names of the critical rows are never there and
    // their test would report missing files whatever the machine holds.
    const bool criticalTestApplies = !IsWindowsVersionOrLater(6, 0);
    RepairResult result = RepairAllCorrect;
    const std::wstring storeFolder = GetNamedFolderPath(L"Windows") + L"\\WinSxS\\";
    RepairLogFormat(LogSeverity::Info, RepairCategory, SxsMenderEntry::RepairingManifests,
                    L"Repairing manifests in '%s'.", storeFolder.c_str());
    if (!criticalTestApplies)
        RepairLog(LogSeverity::Info, SxsMenderEntry::CriticalTestSkipped,
                  L"This Windows keeps its side-by-side store under other names: the test "
                  L"for the critical MSXML 4.0 SP1 files does not apply and is skipped.");
    for (const ManifestEntry& row : ManifestCatalogue)
        RepairRow(row, storeFolder, criticalTestApplies, mode, result);
    return result;
}

}  // namespace

RepairResult RunManifestRepair(const char* /*commandLine*/) { return RunManifests(RunMode::Repair); }

RepairResult VerifyManifests(const char* /*commandLine*/) { return RunManifests(RunMode::Verify); }
