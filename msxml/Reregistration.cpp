#include "Reregistration.h"

#include "LibrarySearchFolders.h"
#include "MachineEnvironment.h"
#include "ModuleFileName.h"
#include "MsxmlUtilEntries.h"
#include "MsxmlUtilLog.h"
#include "NamedFolders.h"
#include "PathText.h"
#include "QuietErrorMode.h"
#include "Registry.h"
#include "StructuredException.h"
#include "SystemErrorText.h"
#include "SystemLibrary.h"
#include "TextConversion.h"
#include "UniqueHandle.h"

#include <objbase.h>
#include <shlobj.h>

#include <csignal>
#include <string>

namespace {

// The entries of the re-registration, in the order it may make them.
constexpr CheckEntry<char> LoadingFromServerPath = {
    LogSeverity::Debug, MsxmlUtilEntry::LoadingFromServerPath,
    "Loading msxml4.dll from '%s' (InprocServer32)."};
constexpr CheckEntry<char> LoadingFromSystemFolder = {
    LogSeverity::Debug, MsxmlUtilEntry::LoadingFromSystemFolder, "Loading msxml4.dll from '%s'."};
constexpr CheckEntry<char> LoadingByName = {LogSeverity::Debug, MsxmlUtilEntry::LoadingByName,
                                            "Loading msxml4.dll from '%s'."};
constexpr CheckEntry<wchar_t> ServerPathNotExact = {
    LogSeverity::Error, MsxmlUtilEntry::ServerPathNotExact,
    L"The server path '%s' cannot be held exactly in the ANSI code page; it is passed over."};
constexpr CheckEntry<wchar_t> CouldNotLoad = {LogSeverity::Error, MsxmlUtilEntry::CouldNotLoad,
                                              L"Could not load msxml4.dll. Error 0x%08X: %s"};
constexpr CheckEntry<wchar_t> Loaded = {LogSeverity::Debug, MsxmlUtilEntry::Loaded,
                                        L"Loaded msxml4.dll from '%s'."};
constexpr CheckEntry<wchar_t> CallingRegisterServer = {
    LogSeverity::Info, MsxmlUtilEntry::CallingRegisterServer,
    L"Calling DllRegisterServer in '%s'."};
constexpr CheckEntry<wchar_t> RegisterServerAborted = {
    LogSeverity::Error, MsxmlUtilEntry::RegisterServerAborted,
    L"DllRegisterServer in '%s' aborted the process."};
constexpr CheckEntry<wchar_t> RegisterServerBrokeHandlerChain = {
    LogSeverity::Error, MsxmlUtilEntry::RegisterServerBrokeHandlerChain,
    L"DllRegisterServer in '%s' raised exception 0x%08X with its exception handler chain "
    L"broken; none of its frames was unwound."};
constexpr CheckEntry<wchar_t> RegisterServerRaised = {
    LogSeverity::Error, MsxmlUtilEntry::RegisterServerRaised,
    L"DllRegisterServer in '%s' raised exception 0x%08X."};
constexpr CheckEntry<wchar_t> RegisterServerFailed = {
    LogSeverity::Error, MsxmlUtilEntry::RegisterServerFailed,
    L"DllRegisterServer in '%s' failed. Error 0x%08X: %s"};
constexpr CheckEntry<wchar_t> RegisterServerInvoked = {
    LogSeverity::Info, MsxmlUtilEntry::RegisterServerInvoked,
    L"Successfully invoked DllRegisterServer in '%s'."};

// The in-process server of the MSXML 4 DOM document class, as the machine
// registers it. HKEY_CLASSES_ROOT would show a user's own registration
// first, which any process of that user may write.
const char* const ServerKeyPath =
    "Software\\Classes\\CLSID\\{88d969c0-f192-11d4-a65f-0040963251e5}\\InProcServer32";
const char* const MsxmlDllName = "msxml4.dll";

using RegisterServerFunction = HRESULT(STDAPICALLTYPE*)();

// The registered server path. A REG_EXPAND_SZ one is expanded with the
// machine's own variables: the process's environment is the user's to fill.
// False, with the text as stored, when it names a variable the machine
// lacks; false and empty when there is no text, and when the ANSI code page
// holds it only as a best fit or not at all (logged): its ANSI form would
// name another file, in a folder that any user may make.
bool ReadServerPath(HKEY key, std::string& path) {
    DWORD type = 0;
    if (!ReadRegistryStringExact(key, "", type, path)) {
        if (::GetLastError() == ERROR_NO_UNICODE_TRANSLATION)
            LogCheckEntry<ServerPathNotExact>([&](auto log) {
                std::wstring stored;
                ReadRegistryWideString(key, "", type, stored);
                log(stored.c_str());
            });
        return false;
    }
    if (type != REG_EXPAND_SZ) return true;
    std::string expanded;
    if (!ExpandMachineVariables(path, expanded)) return false;
    path = expanded;
    return true;
}

// First place: the path that the DOM document class registers, when it is a
// full path. A bare name would be searched for, from the program's folder on.
void LoadFromServerRegistration(LibraryHandle& library) {
    RegistryKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, ServerKeyPath, KEY_READ);
    if (!key) return;
    std::string path;
    const bool usable = ReadServerPath(key.Get(), path);
    LogCheckEntry<LoadingFromServerPath>([&](auto log) { log(path.c_str()); });
    if (usable && IsFullPath(path)) library.Reset(LoadLibraryFromItsFolder(path.c_str()));
}

// Second place: the system folder. Without a folder there is no second
// place: a bare "\msxml4.dll" would name the root of the current drive.
void LoadFromSystemFolder(LibraryHandle& library) {
    char folder[MAX_PATH];
    folder[0] = '\0';
    if (FolderPathFunction getFolderPath = ResolveFolderPathFunction())
        getFolderPath(nullptr, CSIDL_SYSTEM, nullptr, 0, folder);
    folder[MAX_PATH - 1] = '\0';
    if (folder[0] == '\0') return;
    const std::string path = std::string(folder) + "\\" + MsxmlDllName;
    LogCheckEntry<LoadingFromSystemFolder>([&](auto log) { log(path.c_str()); });
    library.Reset(LoadLibraryFromItsFolder(path.c_str()));
}

// Last place: what remains of the system's search order for the bare name
// without the program's folder and the current folder (the Windows folder,
// then the folders of the machine's Path): the first file named msxml4.dll
// that exists in them, loaded by its full path.
void LoadFromSearchPath(LibraryHandle& library) {
    LogCheckEntry<LoadingByName>([](auto log) { log(MsxmlDllName); });
    for (const std::string& folder : GetLibrarySearchFolders()) {
        const std::string path = folder + "\\" + MsxmlDllName;
        const DWORD attributes = ::GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        library.Reset(LoadLibraryFromItsFolder(path.c_str()));
        return;
    }
    ::SetLastError(ERROR_MOD_NOT_FOUND);  // as a search for the bare name reports it
}

// Empty when the name cannot be had.
std::wstring ModulePath(HMODULE module) {
    char path[MAX_PATH];
    ReadModuleFileName(module, path);
    return AnsiToWide(path);
}

// The guarded body: `context` points to the DLL's entry point.
int CallRegisterServer(void* context) {
    return static_cast<int>((*static_cast<RegisterServerFunction*>(context))());
}

// While DllRegisterServer runs: an abort inside it (its C++ run-time's
// std::terminate, say) is logged, naming the DLL, before the handler that
// was set before takes it (the program's own ends the run).
class AbortReport {
public:
    explicit AbortReport(const std::wstring& path) {
        path_ = &path;
        previous_ = std::signal(SIGABRT, Report);
    }
    ~AbortReport() {
        std::signal(SIGABRT, previous_);
        path_ = nullptr;
    }
    AbortReport(const AbortReport&) = delete;
    AbortReport& operator=(const AbortReport&) = delete;

private:
    static void Report(int signal) {
        LogCheckEntry<RegisterServerAborted>([](auto log) { log(path_->c_str()); });
        if (previous_ != SIG_DFL && previous_ != SIG_IGN) previous_(signal);
    }

    static inline const std::wstring* path_ = nullptr;
    static inline void (*previous_)(int) = SIG_DFL;
};

}  // namespace

ReregistrationOutcome Reregister() {
    ReregistrationOutcome outcome;
    const QuietErrorMode quiet;  // for the loads and the registration
    LibraryHandle library;  // released on every way out, before the outcome is reported
    LoadFromServerRegistration(library);
    if (!library) LoadFromSystemFolder(library);
    if (!library) LoadFromSearchPath(library);

    if (!library) {
        const DWORD error = ::GetLastError();
        outcome.status = error;
        LogCheckEntry<CouldNotLoad>([error](auto log) {
            log(static_cast<unsigned>(error), GetSystemErrorText<wchar_t>(error).c_str());
        });
        return outcome;
    }

    // Every entry from here on names the DLL (the abort's, too, which cannot
    // fetch the name itself): it is fetched once, when any of them can be
    // logged.
    std::wstring path;
    if (IsSeverityEnabled(LogSeverity::Debug) || IsSeverityEnabled(LogSeverity::Info) ||
        IsSeverityEnabled(LogSeverity::Error))
        path = ModulePath(library.Get());
    LogCheckEntry<Loaded>([&](auto log) { log(path.c_str()); });
    auto registerServer = reinterpret_cast<RegisterServerFunction>(
        ::GetProcAddress(library.Get(), "DllRegisterServer"));
    outcome.stage = ReregistrationStage::NoEntryPoint;
    if (!registerServer) return outcome;
    // The last entry before the DLL's own code runs: a log that stops here
    // shows where the process was lost.
    LogCheckEntry<CallingRegisterServer>([&](auto log) { log(path.c_str()); });
    HRESULT status = S_OK;
    try {
        const AbortReport report(path);
        status = CallWithStructuredExceptionGuard(CallRegisterServer, &registerServer);
    } catch (const StructuredException& fault) {
        // A corrupt DLL is what this tool meets: the process goes on to report.
        outcome.stage = ReregistrationStage::Raised;
        outcome.status = fault.code;
        const auto raised = [&](auto log) { log(path.c_str(), static_cast<unsigned>(fault.code)); };
        if (fault.chainBroken)
            LogCheckEntry<RegisterServerBrokeHandlerChain>(raised);
        else
            LogCheckEntry<RegisterServerRaised>(raised);
        return outcome;
    }
    outcome.stage = ReregistrationStage::Returned;
    outcome.status = static_cast<uint32_t>(status);
    if (FAILED(status)) {
        LogCheckEntry<RegisterServerFailed>([&](auto log) {
            const auto code = static_cast<DWORD>(status);
            log(path.c_str(), static_cast<unsigned>(code),
                GetSystemErrorText<wchar_t>(code).c_str());
        });
        return outcome;
    }
    LogCheckEntry<RegisterServerInvoked>([&](auto log) { log(path.c_str()); });
    return outcome;
}
