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
// "The server path '<path>' cannot be held exactly in the ANSI code page; ..."
constexpr int32_t ServerPathNotExact = 290;
// "Loading msxml4.dll from '<system folder>\msxml4.dll'."
constexpr int32_t LoadingFromSystemFolder = 298;
// "Loading msxml4.dll from 'msxml4.dll'."
constexpr int32_t LoadingByName = 306;
// "Loaded msxml4.dll from '<path>'."
constexpr int32_t Loaded = 313;
// "Calling DllRegisterServer in '<path>'." (the re-registration process's
// last entry before the DLL's own code runs)
constexpr int32_t CallingRegisterServer = 316;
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
// The re-registration process's first entry: "Re-registering msxml4.dll
// for process <id of the run>."
constexpr int32_t ReregistrationProcessStarted = 330;
// The run's entries about the re-registration process:
// "... is not proved to be the running program ... not started ..."
constexpr int32_t RunningImageNotProved = 332;
// "Could not start the re-registration process ... Error ..."
constexpr int32_t ReregistrationNotStarted = 334;
// "The re-registration process ended with exit code <n> and no report."
constexpr int32_t EndedWithoutReport = 336;
// "The re-registration process reported, but ended with exit code <n>."
constexpr int32_t ReportedButEndedOtherwise = 337;
// "The re-registration process did not end within <n> ms and was stopped."
constexpr int32_t StoppedAtTimeLimit = 338;
// "The registration is still not whole after the re-registration: ..."
constexpr int32_t StillNotWhole = 340;
}  // namespace MsxmlUtilEntry
