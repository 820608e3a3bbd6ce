#include "SxsMender.h"

#include "ComError.h"
#include "ExceptionDescription.h"
#include "FileOperations.h"
#include "Logging.h"
#include "MessageText.h"
#include "ModuleObject.h"
#include "MsxmlUtil.h"
#include "NamedFolders.h"
#include "RepairLog.h"
#include "RepairSystemCalls.h"
#include "ShellSystemCalls.h"
#include "StoreFiles.h"
#include "StructuredException.h"
#include "SupportArticle.h"
#include "WindowStation.h"
#include "WindowsVersion.h"
#include "Wow64Entry.h"

#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

void Raise(RepairResult& result, RepairResult atLeast) {
    if (result < atLeast) result = atLeast;
}

unsigned HandleValue(const void* handle) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle));
}

// True on Windows XP (5.1) or later; a kernel without the version functions
// fails the test.
bool IsWindowsXpOrLater() {
    const WindowsVersionTest xp = TestWindowsVersion(5, 1);
    if (!xp.answered) {
        RepairLog(LogSeverity::Error, 123, L"Couldn't get address of VerifyVersionInfo function.");
        return false;
    }
    RepairLogFormat(LogSeverity::Info, RepairCategory, 119, L"VerifyVersionInfo returned 0x%08X.",
                    static_cast<unsigned>(xp.passed));
    return xp.passed != FALSE;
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
        RepairLogFormat(LogSeverity::Error, RepairCategory, 166,
                        L"Couldn't find manifest (resource %d)!", resourceId);
        return false;
    }
    manifest.size = ::SizeofResource(module, found);
    RepairLogFormat(LogSeverity::Info, RepairCategory, 173,
                    L"File exists; loading resource %d with size %d.", resourceId,
                    static_cast<int>(manifest.size));
    HGLOBAL loaded = calls.loadResource(module, found);
    if (!loaded) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, 178,
                        L"Couldn't load manifest (HRSRC 0x%08X)!", HandleValue(found));
        return false;
    }
    manifest.bytes = calls.lockResource(loaded);
    if (!manifest.bytes) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, 187,
                        L"Couldn't lock manifest (HGLOBAL 0x%08X)!", HandleValue(loaded));
        return false;
    }
    return true;
}

// Compares the installed manifest with the embedded one; true when it must
// be rewritten.
bool InstalledManifestDiffers(const std::wstring& manifestPath,
                              const EmbeddedManifest& manifest) {
    RepairLog(LogSeverity::Info, 199, L"Manifest exists; checking contents.");
    FileHandle file = OpenInstalledManifest(manifestPath);
    if (!file.IsValid()) return true;  // its entry says why
    // A size of 4 GiB or more differs, whatever its low part; it is shown as
    // the all-ones size.
    DWORD sizeHigh = 0;
    DWORD fileSize = ::GetFileSize(file.Get(), &sizeHigh);
    if (sizeHigh != 0) fileSize = INVALID_FILE_SIZE;
    if (fileSize != manifest.size) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, 205,
                        L"File size is %d but resource size is %d!",
                        static_cast<int>(fileSize), static_cast<int>(manifest.size));
        return true;
    }
    std::vector<char> contents(fileSize);
    DWORD bytesRead = 0;
    GetRepairSystemCalls().readFile(file.Get(), contents.data(), fileSize, &bytesRead, nullptr);
    if (bytesRead != fileSize) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, 217,
                        L"Only read %d bytes from file (file size: %d)!",
                        static_cast<int>(bytesRead), static_cast<int>(fileSize));
        return true;
    }
    if (std::memcmp(manifest.bytes, contents.data(), manifest.size) != 0) {
        RepairLog(LogSeverity::Error, 225, L"File and resource manifests differ!");
        return true;
    }
    RepairLog(LogSeverity::Info, 230, L"Resource and file are identical.");
    return false;
}

// Writes the embedded manifest through a new file and puts it in place
// (StoreFiles.h); on any failure the installed manifest stays as it was.
void RewriteManifest(const std::wstring& manifestPath, const EmbeddedManifest& manifest,
                     RepairResult& result) {
    RepairLogFormat(LogSeverity::Info, RepairCategory, 246,
                    L"Attempting to repair manifest '%s'.", manifestPath.c_str());
    if (!RewriteThroughNewFile(manifestPath, manifest.bytes, manifest.size)) {
        Raise(result, RepairFailed);
        return;
    }
    RepairLogFormat(LogSeverity::Info, RepairCategory, 265, L"Successfully wrote '%s'.",
                    manifestPath.c_str());
    Raise(result, RepairFixed);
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
};

const OrphanEntries ManifestOrphan = {
    .found = 287,
    .foundText = L"Manifest file '%s' exists, but no DLL is present!",
    .deleted = 293,
    .deletedElsewhere = 295,
    .notDeleted = 298,
};

const OrphanEntries CatalogOrphan = {
    .found = 311,
    .foundText = L"Security catalog file '%s' exists, but no DLL is present!",
    .deleted = 317,
    .deletedElsewhere = 319,
    .notDeleted = 322,
};

void DeleteOrphan(const std::wstring& path, const OrphanEntries& entries, RepairResult& result) {
    if (!FileExists(path)) return;
    RepairLogFormat(LogSeverity::Error, OrphanCategory, entries.found, entries.foundText,
                    path.c_str());
    DWORD error = NO_ERROR;
    switch (DeleteStrayFile(path, error)) {
    case StrayFileDeletion::Deleted:
        RepairLogFormat(LogSeverity::Info, RepairCategory, entries.deleted,
                        L"Successfully deleted '%s'.", path.c_str());
        Raise(result, RepairFixed);
        break;
    case StrayFileDeletion::AlreadyGone:
        RepairLogFormat(LogSeverity::Info, RepairCategory, entries.deletedElsewhere,
                        L"'%s' was deleted by another process.", path.c_str());
        Raise(result, RepairFixed);
        break;
    case StrayFileDeletion::Failed:
        RepairLogFormat(LogSeverity::Error, RepairCategory, entries.notDeleted,
                        L"Could not delete '%s'.", path.c_str());
        Raise(result, RepairFailed);
        break;
    }
}

void RepairRow(const ManifestEntry& row, const std::wstring& storeFolder, bool criticalTestApplies,
               RepairResult& result) {
    const std::wstring dllPath =
        storeFolder + row.assemblyDirectory + L"\\" + row.dllFileName;
    const std::wstring manifestBase = storeFolder + L"Manifests\\" + row.assemblyDirectory;
    const std::wstring manifestPath = manifestBase + L".Manifest";
    RepairLogFormat(LogSeverity::Info, RepairCategory, 157, L"Checking for existence of '%s'.",
                    dllPath.c_str());
    if (!DeleteLeftoverNewFiles(manifestPath)) Raise(result, RepairFailed);

    if (FileExists(dllPath)) {
        EmbeddedManifest manifest;
        if (!LoadEmbeddedManifest(row.manifestResourceId, manifest)) {
            Raise(result, RepairResourceFailure);
        } else {
            bool needsRewrite = false;
            RepairLogFormat(LogSeverity::Info, RepairCategory, 195,
                            L"Checking for manifest at '%s'.", manifestPath.c_str());
            if (FileExists(manifestPath)) {
                needsRewrite = InstalledManifestDiffers(manifestPath, manifest);
            } else {
                RepairLog(LogSeverity::Warning, 238, L"Manifest doesn't exist.");
                needsRewrite = true;
            }
            if (needsRewrite) RewriteManifest(manifestPath, manifest, result);
        }
    } else {
        RepairLogFormat(LogSeverity::Info, RepairCategory, 283,
                        L"DLL '%s' not installed; checking for extraneous manifest.",
                        dllPath.c_str());
        DeleteOrphan(manifestPath, ManifestOrphan, result);
        DeleteOrphan(manifestBase + L".cat", CatalogOrphan, result);
    }

    if (criticalTestApplies && row.critical &&
        (!FileExists(dllPath) || !FileExists(manifestPath))) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, 334,
                        L"One or more of the critical files '%s' or '%s' doesn't exist!",
                        dllPath.c_str(), manifestPath.c_str());
        Raise(result, RepairCriticalMissing);
    }
}

// The outcome's message and message-box style.
struct Presentation {
    DWORD messageId;
    UINT style;
};

Presentation PresentationOf(int result) {
    const UINT information = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;
    const UINT error = MB_OK | MB_ICONERROR | MB_SETFOREGROUND;
    switch (result) {
    case RepairAllCorrect: return {102, information};
    case RepairFixed: return {103, information};
    case RepairFailed: return {104, error};
    case RepairCriticalMissing: return {106, error};
    case RepairUnsupportedWindows: return {101, error};
    default: return {105, error};
    }
}

// Entry 370 about an exception that escaped the repair. The description is
// built only when error entries are on; if even that runs out of memory the
// entry is lost and the run goes on to report its outcome.
template <typename Describe>
void LogEscapedException(Describe describe) {
    if (!IsSeverityEnabled(LogSeverity::Error)) return;
    try {
        LogMessage(LogSeverity::Error, "Exception", RepairSourceFile, 370, describe().c_str());
    } catch (...) {
    }
}

struct RepairCall {
    RepairFunction repair;
    const char* commandLine;
};

int CallRepair(void* context) {
    auto* call = static_cast<RepairCall*>(context);
    return call->repair(call->commandLine);
}

// Runs the repair; anything that escapes it is logged and leaves 20.
int RunGuardedRepair(RepairFunction repair) {
    int result = RepairResourceFailure;
    RepairCall call{repair, ::GetCommandLineA()};
    try {
        result = CallWithStructuredExceptionGuard(CallRepair, &call);
    } catch (const _com_error& error) {
        LogEscapedException([&] { return DescribeComError(error, RepairSourceFile, 370); });
    } catch (const std::exception& error) {
        // An out-of-memory failure (std::bad_alloc) is described like any
        // other standard exception, by its own message text.
        LogEscapedException([&] { return DescribeException(error.what(), RepairSourceFile, 370); });
    } catch (...) {
        LogEscapedException(
            [] { return DescribeException("Structured Exception", RepairSourceFile, 370); });
    }
    return result;
}

}  // namespace

RepairSystemCalls& GetRepairSystemCalls() {
    static RepairSystemCalls calls;
    return calls;
}

RepairResult RunManifestRepair(const char* /*commandLine*/) {
    if (!IsWindowsXpOrLater()) {
        RepairLog(LogSeverity::Error, 128,
                  L"SxsMender was launched on unsupported version of Windows.");
        return RepairUnsupportedWindows;
    }
    // From Windows 6.0 on, the store names its assembly folders otherwise (no
    // "x-ww"), so the XP folder names of the critical rows are never there and
    // their test would report missing files whatever the machine holds.
    const bool criticalTestApplies = !IsWindowsVersionOrLater(6, 0);
    RepairResult result = RepairAllCorrect;
    const std::wstring storeFolder = GetNamedFolderPath(L"Windows") + L"\\WinSxS\\";
    RepairLogFormat(LogSeverity::Info, RepairCategory, 137, L"Repairing manifests in '%s'.",
                    storeFolder.c_str());
    if (!criticalTestApplies)
        RepairLog(LogSeverity::Info, 140,
                  L"This Windows keeps its side-by-side store under other names: the test "
                  L"for the critical MSXML 4.0 SP1 files does not apply and is skipped.");
    for (const ManifestEntry& row : ManifestCatalogue)
        RepairRow(row, storeFolder, criticalTestApplies, result);
    return result;
}

int RunSxsMender(HINSTANCE instance, RepairFunction repair) {
    ModuleObject module;
    if (FAILED(module.Init(instance))) return 1;

    InitLogging(instance);
    if (IsSeverityEnabled(LogSeverity::Info)) {
        uint64_t version = GetModuleVersion(instance);
        auto most = static_cast<uint32_t>(version >> 32);
        auto least = static_cast<uint32_t>(version);
        LogFormat(LogSeverity::Info, "Module", RepairSourceFile, 356,
                  "Initializing module (version %d.%d.%d.%d).", static_cast<int>(most >> 16),
                  static_cast<int>(most & 0xFFFF), static_cast<int>(least >> 16),
                  static_cast<int>(least & 0xFFFF));
    }

    LogWow64SystemFolder();
    CheckMsxmlRegistration();

    int result = RunGuardedRepair(repair);

    const std::string caption = LoadMessageText(100, instance, 0, 0, nullptr);
    const Presentation presentation = PresentationOf(result);
    const char* const articleInsert[] = {SupportArticleAddress};
    const bool critical = result == RepairCriticalMissing;
    const std::string outcome = LoadMessageText(presentation.messageId, instance, 0,
                                                critical ? 1 : 0,
                                                critical ? articleInsert : nullptr);
    if (IsSeverityEnabled(LogSeverity::Info))
        LogFormat(LogSeverity::Info, RepairCategory, RepairSourceFile, 419, "Result: %d - %s", result,
                  outcome.c_str());

    // Where no one can see the box it would wait for ever: the exit code and
    // the log carry the outcome alone.
    if (IsWindowStationVisible()) {
        ShellSystemCalls& calls = GetShellSystemCalls();
        calls.messageBox(nullptr, outcome.c_str(), caption.c_str(), presentation.style);
        if (critical)
            calls.shellExecute(nullptr, "open", SupportArticleAddress, nullptr, nullptr,
                               SW_SHOWNORMAL);
    } else if (IsSeverityEnabled(LogSeverity::Info)) {
        LogMessage(LogSeverity::Info, RepairCategory, RepairSourceFile, 424,
                   L"The window station is not visible: no message box is shown and no "
                   L"support article is opened.");
    }

    if (IsSeverityEnabled(LogSeverity::Info))
        LogMessage(LogSeverity::Info, L"Module", RepairSourceFile, 429, L"Terminating module.");
    ShutdownLogging();
    module.Term();
    return result;
}
