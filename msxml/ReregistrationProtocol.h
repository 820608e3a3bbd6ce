// What the run and the re-registration process it starts agree on: the
// argument that asks the program for the re-registration alone, the record
// the process reports with through the run's pipe, and the exit code it then
// ends with. Nothing of it is meant for a user: the argument is refused
// unless it hands over the run's report channel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The first argument of the re-registration process, followed by the value
// of its report pipe's write end (inherited) and the id of the process that
// started it, both in decimal.
inline constexpr const char* ReregistrationArgument = "/reregister-msxml4";

// The exit code of a command line that names the re-registration but hands
// over no report channel (ERROR_INVALID_PARAMETER, as for an argument the
// program does not know): nothing is re-registered and nothing is logged.
inline constexpr int ReregistrationRefusedExitCode = 87;

// How far the re-registration got, as the record tells it.
enum class ReregistrationStage : uint32_t {
    NotLoaded = 1,     // no msxml4.dll could be loaded (status: the last error)
    NoEntryPoint = 2,  // it has no DllRegisterServer (status 0)
    Raised = 3,        // DllRegisterServer raised an exception (status: its code)
    Returned = 4,      // DllRegisterServer returned (status: its HRESULT)
};

struct ReregistrationOutcome {
    ReregistrationStage stage = ReregistrationStage::NotLoaded;
    uint32_t status = 0;
};

// The record, written to the pipe in one piece once DllRegisterServer has
// returned and the DLL has been released; then the process ends with
// ReregistrationReportedExitCode through ExitProcess. A report counts only
// when both came: the record alone, the exact bytes, and that exit code.
struct ReregistrationRecord {
    uint32_t magic;
    uint32_t stage;   // a ReregistrationStage
    uint32_t status;  // as ReregistrationOutcome
};
inline constexpr uint32_t ReregistrationRecordMagic = 0x52525853;  // "SXRR"
inline constexpr UINT ReregistrationReportedExitCode = 0x52524F4B;  // "RROK"

// What a command line asks for: the run, the re-registration with its report
// channel, or the re-registration refused.
enum class ReregistrationAsk { NotAsked, Asked, Refused };

struct ReregistrationRequest {
    HANDLE reportPipe = nullptr;
    DWORD parentId = 0;
};

// Reads a full command line (GetCommandLineA's, the program's name first).
// Asked only when the first argument is ReregistrationArgument (letter case
// aside), followed by exactly two decimal numbers, and the first of them is
// the value of a handle of this process that is a pipe; Refused when the
// first argument is ReregistrationArgument and anything of that is not so.
ReregistrationAsk ReadReregistrationRequest(const char* commandLine,
                                            ReregistrationRequest& request);

// The command line that asks `program` for the re-registration.
std::string ReregistrationCommandLine(const std::string& program, HANDLE reportPipe,
                                      DWORD parentId);
