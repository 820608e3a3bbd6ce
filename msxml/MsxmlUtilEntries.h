// The ids of the registration check's log entries (category "MsxmlUtil"), as
// the SourceLine column shows them, each named after what its entry says.
#pragma once

#include <cstdint>

namespace MsxmlUtilEntry {
// "Checking MSXML4 TypeLib GUIDs."
constexpr int32_t CheckingTypeLibGuids = 212;
// "'<TypeLib key>' set to '<value>'; re-registering msxml4.dll"
constexpr int32_t TypeLibKeySetOtherwise = 260;
// "Couldn't open '<TypeLib key>' registry key. Error ..."
constexpr int32_t CouldNotOpenKey = 269;
// "Loading msxml4.dll from '<server path>' (InprocServer32)."
constexpr int32_t LoadingFromServerPath = 288;
// "Loading msxml4.dll from '<system folder>\msxml4.dll'."
constexpr int32_t LoadingFromSystemFolder = 298;
// "Loading msxml4.dll from 'msxml4.dll'."
constexpr int32_t LoadingByName = 306;
// "Loaded msxml4.dll from '<path>'."
constexpr int32_t Loaded = 313;
// "DllRegisterServer in '<path>' raised exception ..."
constexpr int32_t RegisterServerRaised = 318;
// "Successfully invoked DllRegisterServer in '<path>'."
constexpr int32_t RegisterServerInvoked = 321;
// "DllRegisterServer in '<path>' failed. Error ..."
constexpr int32_t RegisterServerFailed = 323;
// "... raised exception ... with its exception handler chain broken; ..."
constexpr int32_t RegisterServerBrokeHandlerChain = 324;
// "DllRegisterServer in '<path>' aborted the process."
constexpr int32_t RegisterServerAborted = 325;
// "Could not load msxml4.dll. Error ..."
constexpr int32_t CouldNotLoad = 326;
// "Would re-register msxml4.dll; /verify changes nothing."
constexpr int32_t WouldReregister = 327;
}  // namespace MsxmlUtilEntry
