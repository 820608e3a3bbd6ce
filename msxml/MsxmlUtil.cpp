#include "MsxmlUtil.h"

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
#include <cstring>
#include <string>

namespace {

// The entries that show values, in the order a run may make them. (The
// check's first entry, a plain text, is made by CheckMsxmlRegistration.)
constexpr CheckEntry<char> TypeLibKeySetOtherwise = {
    LogSeverity::Error, MsxmlUtilEntry::TypeLibKeySetOtherwise,
    "'%s' set to '%s'; re-registering msxml4.dll"};
constexpr CheckEntry<char> CouldNotOpenKey = {LogSeverity::Error, MsxmlUtilEntry::CouldNotOpenKey,
                                              "Couldn't open '%s' registry key. Error 0x%08X: %s"};
constexpr CheckEntry<char> LoadingFromServerPath = {
    LogSeverity::Debug, MsxmlUtilEntry::LoadingFromServerPath,
    "Loading msxml4.dll from '%s' (InprocServer32)."};
constexpr CheckEntry<char> LoadingFromSystemFolder = {
    LogSeverity::Debug, MsxmlUtilEntry::LoadingFromSystemFolder, "Loading msxml4.dll from '%s'."};
constexpr CheckEntry<char> LoadingByName = {LogSeverity::Debug, MsxmlUtilEntry::LoadingByName,
                                            "Loading msxml4.dll from '%s'."};
constexpr CheckEntry<wchar_t> CouldNotLoad = {LogSeverity::Error, MsxmlUtilEntry::CouldNotLoad,
                                              L"Could not load msxml4.dll. Error 0x%08X: %s"};
constexpr CheckEntry<wchar_t> Loaded = {LogSeverity::Debug, MsxmlUtilEntry::Loaded,
                                        L"Loaded msxml4.dll from '%s'."};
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

const char* const MsxmlTypeLibraryId = "{F5078F18-C551-11D3-89B9-0000F81FE221}";

const char* const MsxmlInterfaceIds[] = {
    "{2933BF80-7B36-11D2-B20E-00C04F983E60}", "{2933BF81-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF82-7B36-11D2-B20E-00C04F983E60}", "{2933BF83-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF84-7B36-11D2-B20E-00C04F983E60}", "{2933BF85-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF86-7B36-11D2-B20E-00C04F983E60}", "{2933BF87-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF88-7B36-11D2-B20E-00C04F983E60}", "{2933BF89-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF8A-7B36-11D2-B20E-00C04F983E60}", "{2933BF8B-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF8C-7B36-11D2-B20E-00C04F983E60}", "{2933BF8D-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF8E-7B36-11D2-B20E-00C04F983E60}", "{2933BF8F-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF92-7B36-11D2-B20E-00C04F983E60}", "{2933BF93-7B36-11D2-B20E-00C04F983E60}",
    "{2933BF95-7B36-11D2-B20E-00C04F983E60}", "{373984C8-B845-449B-91E7-45AC83036ADE}",
    "{3EFAA413-272F-11D2-836F-0000F87A7782}", "{3EFAA425-272F-11D2-836F-0000F87A7782}",
    "{3EFAA426-272F-11D2-836F-0000F87A7782}", "{3EFAA427-272F-11D2-836F-0000F87A7782}",
    "{50EA08B0-DD1B-4664-9A50-C2F40F4BD79A}", "{AA634FC7-5888-44A7-A257-3A47150D3A0E}",
};

// The in-process server of the MSXML 4 DOM document class, as the machine
// registers it. HKEY_CLASSES_ROOT would show a user's own registration
// first, which any process of that user may write.
const char* const ServerKeyPath =
    "Software\\Classes\\CLSID\\{88d969c0-f192-11d4-a65f-0040963251e5}\\InProcServer32";
const char* const MsxmlDllName = "msxml4.dll";

using RegisterServerFunction = HRESULT(STDAPICALLTYPE*)();

// The GUID of a text; all zeros when the parser rejects it.
GUID GuidFromText(const std::string& text) {
    GUID id = {};
    std::wstring wide = AnsiToWide(text);
    if (FAILED(::IIDFromString(const_cast<LPOLESTR>(wide.c_str()), &id))) id = GUID();
    return id;
}

bool SameGuid(const GUID& left, const GUID& right) {
    return std::memcmp(&left, &right, sizeof(GUID)) == 0;
}

// True when every interface names the MSXML 4 type library. Stops at the
// first that does not, logging why.
bool TypeLibraryRegistrationIsWhole() {
    const GUID typeLibrary = GuidFromText(MsxmlTypeLibraryId);
    for (const char* interfaceId : MsxmlInterfaceIds) {
        const std::string keyPath = std::string("Interface\\") + interfaceId + "\\TypeLib";
        RegistryKey key = OpenRegistryKey(HKEY_CLASSES_ROOT, keyPath.c_str(), KEY_READ);
        if (!key) {
            LogCheckEntry<CouldNotOpenKey>([&](auto log) {
                const DWORD error = ::GetLastError();
                log(keyPath.c_str(), static_cast<unsigned>(error),
                    GetSystemErrorText<char>(error).c_str());
            });
            return false;
        }
        std::string value;
        ReadRegistryText(key.Get(), "", value);
        if (!SameGuid(GuidFromText(value), typeLibrary)) {
            LogCheckEntry<TypeLibKeySetOtherwise>(
                [&](auto log) { log(keyPath.c_str(), value.c_str()); });
            return false;
        }
    }
    return true;
}

// The registered server path. A REG_EXPAND_SZ one is expanded with the
// machine's own variables: the process's environment is the user's to fill.
// False, with the text as stored, when it names a variable the machine
// lacks; false and empty when there is no text.
bool ReadServerPath(HKEY key, std::string& path) {
    DWORD type = 0;
    if (!ReadRegistryString(key, "", type, path)) return false;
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

void Reregister() {
    const QuietErrorMode quiet;  // for the loads and the registration
    LibraryHandle library;  // released on every way out
    LoadFromServerRegistration(library);
    if (!library) LoadFromSystemFolder(library);
    if (!library) LoadFromSearchPath(library);

    if (!library) {
        LogCheckEntry<CouldNotLoad>([](auto log) {
            const DWORD error = ::GetLastError();
            log(static_cast<unsigned>(error), GetSystemErrorText<wchar_t>(error).c_str());
        });
        return;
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
    if (!registerServer) return;
    HRESULT status = S_OK;
    try {
        const AbortReport report(path);
        status = CallWithStructuredExceptionGuard(CallRegisterServer, &registerServer);
    } catch (const StructuredException& fault) {
        // A corrupt DLL is what this tool meets: the run goes on to the repair.
        const auto raised = [&](auto log) { log(path.c_str(), static_cast<unsigned>(fault.code)); };
        if (fault.chainBroken)
            LogCheckEntry<RegisterServerBrokeHandlerChain>(raised);
        else
            LogCheckEntry<RegisterServerRaised>(raised);
        return;
    }
    if (FAILED(status)) {
        LogCheckEntry<RegisterServerFailed>([&](auto log) {
            const auto code = static_cast<DWORD>(status);
            log(path.c_str(), static_cast<unsigned>(code),
                GetSystemErrorText<wchar_t>(code).c_str());
        });
        return;
    }
    LogCheckEntry<RegisterServerInvoked>([&](auto log) { log(path.c_str()); });
}

}  // namespace

bool CheckMsxmlRegistration(RegistrationAction action) {
    // Nothing to gather: LogMessage itself makes no entry whose severity is off.
    LogMessage(LogSeverity::Info, MsxmlUtilCategory, MsxmlUtilSourceFile,
               MsxmlUtilEntry::CheckingTypeLibGuids, L"Checking MSXML4 TypeLib GUIDs.");
    if (TypeLibraryRegistrationIsWhole()) return true;
    if (action == RegistrationAction::ReportOnly)
        LogMessage(LogSeverity::Warning, MsxmlUtilCategory, MsxmlUtilSourceFile,
                   MsxmlUtilEntry::WouldReregister,
                   L"Would re-register msxml4.dll; /verify changes nothing.");
    else
        Reregister();
    return false;
}
