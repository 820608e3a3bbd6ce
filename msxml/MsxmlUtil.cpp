#include "MsxmlUtil.h"

#include "MsxmlUtilEntries.h"
#include "MsxmlUtilLog.h"
#include "Registry.h"
#include "ReregistrationProcess.h"
#include "SystemErrorText.h"
#include "TextConversion.h"
#include "UniqueHandle.h"

#include <objbase.h>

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
constexpr CheckEntry<char> StillNotWhole = {
    LogSeverity::Error, MsxmlUtilEntry::StillNotWhole,
    "The registration is still not whole after the re-registration: '%s' does not name the "
    "MSXML 4 type library."};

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

// The machine's own registration of the interfaces. HKEY_CLASSES_ROOT would
// show a user's own keys first (HKEY_CURRENT_USER\Software\Classes), and so
// let the user decide whether the run re-registers.
const char* const MachineClassesPath = "Software\\Classes\\";

// Why the first interface that does not name the type library fails.
struct WrongInterface {
    std::string keyPath;  // "Interface\<id>\TypeLib", as the entries show it
    bool opened = false;  // false: the key could not be opened (error: why)
    DWORD error = 0;
    std::string value;  // the default value's text as read, when it opened
};

// True when every interface names the MSXML 4 type library; otherwise false,
// and `wrong` tells which one does not, and how.
bool FindWrongInterface(WrongInterface& wrong) {
    const GUID typeLibrary = GuidFromText(MsxmlTypeLibraryId);
    for (const char* interfaceId : MsxmlInterfaceIds) {
        const std::string keyPath = std::string("Interface\\") + interfaceId + "\\TypeLib";
        RegistryKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE,
                                          (MachineClassesPath + keyPath).c_str(), KEY_READ);
        if (!key) {
            wrong.error = ::GetLastError();
            wrong.keyPath = keyPath;
            return false;
        }
        std::string value;
        ReadRegistryText(key.Get(), "", value);
        if (!SameGuid(GuidFromText(value), typeLibrary)) {
            wrong.keyPath = keyPath;
            wrong.opened = true;
            wrong.value = value;
            return false;
        }
    }
    return true;
}

// The first check: true when the registration is whole; otherwise false,
// logging why (260 or 269).
bool TypeLibraryRegistrationIsWhole() {
    WrongInterface wrong;
    if (FindWrongInterface(wrong)) return true;
    if (!wrong.opened)
        LogCheckEntry<CouldNotOpenKey>([&](auto log) {
            log(wrong.keyPath.c_str(), static_cast<unsigned>(wrong.error),
                GetSystemErrorText<char>(wrong.error).c_str());
        });
    else
        LogCheckEntry<TypeLibKeySetOtherwise>(
            [&](auto log) { log(wrong.keyPath.c_str(), wrong.value.c_str()); });
    return false;
}

// The check after the re-registration process ended, however it ended: what
// the process reported is not taken for the registry's state.
void CheckAgainAfterReregistration() {
    WrongInterface wrong;
    if (FindWrongInterface(wrong)) return;
    LogCheckEntry<StillNotWhole>([&](auto log) { log(wrong.keyPath.c_str()); });
}

}  // namespace

bool CheckMsxmlRegistration(RegistrationAction action) {
    // Nothing to gather: LogMessage itself makes no entry whose severity is off.
    LogMessage(LogSeverity::Info, MsxmlUtilCategory, MsxmlUtilSourceFile,
               MsxmlUtilEntry::CheckingTypeLibGuids, L"Checking MSXML4 TypeLib GUIDs.");
    if (TypeLibraryRegistrationIsWhole()) return true;
    if (action == RegistrationAction::ReportOnly) {
        LogMessage(LogSeverity::Warning, MsxmlUtilCategory, MsxmlUtilSourceFile,
                   MsxmlUtilEntry::WouldReregister,
                   L"Would re-register msxml4.dll; /verify changes nothing.");
        return false;
    }
    if (ReregisterInOwnProcess()) CheckAgainAfterReregistration();
    return false;
}
