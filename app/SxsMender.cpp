#include "SxsMender.h"

#include "ComError.h"
#include "ExceptionDescription.h"
#include "Logging.h"
#include "MessageText.h"
#include "ModuleObject.h"
#include "MsxmlUtil.h"
#include "ReregistrationProcess.h"
#include "RepairLog.h"
#include "RunEntries.h"
#include "ShellSystemCalls.h"
#include "StructuredException.h"
#include "SupportArticle.h"
#include "WindowStation.h"
#include "Wow64Entry.h"

#include <exception>
#include <string>

namespace {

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

// A check that changed nothing (/verify) says so: 1 is a repair that is
// needed and 2 a manifest that could not be read, and every outcome ends in
// the line that nothing was changed.
constexpr DWORD VerifyRepairNeededMessage = 107;
constexpr DWORD VerifyUnreadableMessage = 108;
constexpr DWORD VerifyNothingChangedMessage = 109;


// Entry 370 about an exception that escaped the repair. The description is
// built only when error entries are on; if even that runs out of memory the
// entry is lost and the run goes on to report its outcome.
template <typename Describe>
void LogEscapedException(Describe describe) {
    if (!IsSeverityEnabled(LogSeverity::Error)) return;
    try {
        LogMessage(LogSeverity::Error, "Exception", RepairSourceFile, ExceptionEntry::EscapedRepair,
                   describe().c_str());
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
    int result = RepairUnknownError;
    RepairCall call{repair, ::GetCommandLineA()};
    try {
        result = CallWithStructuredExceptionGuard(CallRepair, &call);
    } catch (const _com_error& error) {
        LogEscapedException([&] {
            return DescribeComError(error, RepairSourceFile, ExceptionEntry::EscapedRepair);
        });
    } catch (const std::exception& error) {
        // An out-of-memory failure (std::bad_alloc) is described like any
        // other standard exception, by its own message text.
        LogEscapedException([&] {
            return DescribeException(error.what(), RepairSourceFile, ExceptionEntry::EscapedRepair);
        });
    } catch (...) {
        LogEscapedException([] {
            return DescribeException("Structured Exception", RepairSourceFile,
                                     ExceptionEntry::EscapedRepair);
        });
    }
    return result;
}

}  // namespace

std::string LoadOutcomeText(HINSTANCE instance, int result, bool verify) {
    const bool critical = result == RepairCriticalMissing;
    const char* const articleInsert[] = {SupportArticleAddress};
    DWORD messageId = PresentationOf(result).messageId;
    if (verify && result == RepairFixed) messageId = VerifyRepairNeededMessage;
    if (verify && result == RepairFailed) messageId = VerifyUnreadableMessage;
    std::string text = LoadMessageText(messageId, instance, 0, critical ? 1 : 0,
                                       critical ? articleInsert : nullptr);
    if (verify)
        text += "\r\n" + LoadMessageText(VerifyNothingChangedMessage, instance, 0, 0, nullptr);
    return text;
}

int RunSxsMender(HINSTANCE instance, RepairFunction repair, const RunOptions& options) {
    ModuleObject module;
    if (FAILED(module.Init(instance))) return 1;
    // Held from here to the process's end: the re-registration process can
    // only be started from it.
    HoldRunningImage();

    InitLogging(instance, options.verify ? LogStart::AppendOnly : LogStart::AsConfigured);
    if (IsSeverityEnabled(LogSeverity::Info)) {
        uint64_t version = GetModuleVersion(instance);
        auto most = static_cast<uint32_t>(version >> 32);
        auto least = static_cast<uint32_t>(version);
        LogFormat(LogSeverity::Info, "Module", RepairSourceFile, ModuleEntry::Initializing,
                  "Initializing module (version %d.%d.%d.%d).", static_cast<int>(most >> 16),
                  static_cast<int>(most & 0xFFFF), static_cast<int>(least >> 16),
                  static_cast<int>(least & 0xFFFF));
    }

    LogWow64SystemFolder();
    const bool registrationWhole = CheckMsxmlRegistration(
        options.verify ? RegistrationAction::ReportOnly : RegistrationAction::Repair);

    int result = RunGuardedRepair(repair);
    // A check that would re-register is a run that a repair is needed for.
    if (options.verify && !registrationWhole && result < RepairFixed) result = RepairFixed;

    const std::string caption = LoadMessageText(100, instance, 0, 0, nullptr);
    const Presentation presentation = PresentationOf(result);
    const bool critical = result == RepairCriticalMissing;
    const std::string outcome = LoadOutcomeText(instance, result, options.verify);
    if (IsSeverityEnabled(LogSeverity::Info))
        LogFormat(LogSeverity::Info, RepairCategory, RepairSourceFile,
                  options.verify ? SxsMenderEntry::VerifyResult : SxsMenderEntry::Result,
                  "Result: %d - %s", result, outcome.c_str());

    // Where no one can see the box it would wait for ever: the exit code and
    // the log carry the outcome alone. So they do when the caller asked for
    // no box (/quiet).
    if (options.quiet) {
        RepairLog(LogSeverity::Info, SxsMenderEntry::QuietRun,
                  L"/quiet: no message box is shown and no support article is opened.");
    } else if (IsWindowStationVisible()) {
        ShellSystemCalls& calls = GetShellSystemCalls();
        calls.messageBox(nullptr, outcome.c_str(), caption.c_str(), presentation.style);
        if (critical)
            calls.shellExecute(nullptr, "open", SupportArticleAddress, nullptr, nullptr,
                               SW_SHOWNORMAL);
    } else if (IsSeverityEnabled(LogSeverity::Info)) {
        LogMessage(LogSeverity::Info, RepairCategory, RepairSourceFile,
                   SxsMenderEntry::WindowStationNotVisible,
                   L"The window station is not visible: no message box is shown and no "
                   L"support article is opened.");
    }

    if (IsSeverityEnabled(LogSeverity::Info))
        LogMessage(LogSeverity::Info, L"Module", RepairSourceFile, ModuleEntry::Terminating,
                   L"Terminating module.");
    ShutdownLogging();
    module.Term();
    return result;
}
