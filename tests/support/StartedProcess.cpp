/*
 * Wraps CreateProcessA and the waiting, killing and exit code reading that follow it. A child that
 * outlasts its wait or its object goes through Kill, which returns only after waiting for the end.
 * RunProcess is a start and a Wait in one. RunUnderDebugger cannot simply wait, because a debugged
 * child stands still at every debug event until its debugger continues it, so it runs an event
 * loop instead.
 */
#include "StartedProcess.h"

#include <vector>

StartedProcess::StartedProcess(const std::string& commandLine, const StartOptions& options) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.lpDesktop = const_cast<char*>(options.desktop);
    PROCESS_INFORMATION info = {};
    // CreateProcessA takes a non-const command line, so it gets a writable copy with its own
    // terminator.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    DWORD flags = 0;
    if (options.suspended) flags |= CREATE_SUSPENDED;
    if (options.debugged) flags |= DEBUG_ONLY_THIS_PROCESS;
    if (options.output) {
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdOutput = *options.output;
        startup.hStdError = *options.output;
    }
    // A null handle in `output` still sets STARTF_USESTDHANDLES but inherits nothing. With a real
    // handle, inheritance passes on every inheritable handle of this process, not just this one.
    const BOOL inherit = options.output && *options.output ? TRUE : FALSE;
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, inherit, flags, nullptr,
                          options.folder, &startup, &info))
        return;
    process_.Reset(info.hProcess);
    thread_.Reset(info.hThread);
    id_ = info.dwProcessId;
    started_ = true;
}

StartedProcess::StartedProcess(StartedProcess&& other) noexcept
    : process_(std::move(other.process_)),
      thread_(std::move(other.thread_)),
      id_(other.id_),
      started_(other.started_) {
    // The id stays behind in the moved-from object; clearing started_ is what makes it test false.
    other.started_ = false;
}

StartedProcess::~StartedProcess() {
    if (process_ && !HasExited()) Kill();
}

StartedProcess& StartedProcess::operator=(StartedProcess&& other) noexcept {
    if (this != &other) {
        // The old child must end before its handle is replaced, or nothing would be left to stop
        // it.
        if (process_ && !HasExited()) Kill();
        process_ = std::move(other.process_);
        thread_ = std::move(other.thread_);
        id_ = other.id_;
        started_ = other.started_;
        other.started_ = false;
    }
    return *this;
}

void StartedProcess::Resume() const {
    if (thread_) ::ResumeThread(thread_.Get());
}

bool StartedProcess::HasExited(DWORD waitMs) const {
    // False covers "no process" as well as "still running", so callers that must tell them apart
    // check process_ first.
    return process_ && ::WaitForSingleObject(process_.Get(), waitMs) == WAIT_OBJECT_0;
}

int StartedProcess::Wait(DWORD timeoutMs) const {
    if (!process_) return -1;
    if (!HasExited(timeoutMs)) {
        Kill();
        return -1;
    }
    return ExitCode();
}

int StartedProcess::ExitCode() const {
    // A process that still runs would report 259 (STILL_ACTIVE), which is why Wait() calls this
    // only after HasExited().
    DWORD code = 0;
    ::GetExitCodeProcess(process_.Get(), &code);
    // Codes above 0x7FFFFFFF turn negative: an access violation, 0xC0000005, comes out as
    // -1073741819.
    return static_cast<int>(code);
}

// TerminateProcess only requests the end, so the wait after it keeps files of the child from still
// being in use when the caller goes on. That wait is bounded at 60 s.
void StartedProcess::Kill(UINT exitCode) const {
    if (!process_) return;
    ::TerminateProcess(process_.Get(), exitCode);
    ::WaitForSingleObject(process_.Get(), 60000);
}

int RunProcess(const std::string& commandLine, DWORD timeoutMs, const char* currentDirectory) {
    StartOptions options;
    options.folder = currentDirectory;
    // The temporary lives until Wait() has returned, so its destructor finds the process already
    // ended.
    return StartedProcess(commandLine, options).Wait(timeoutMs);
}

int RunUnderDebugger(const std::string& commandLine, std::vector<std::string>& debugTexts,
                     const char* currentDirectory) {
    StartOptions options;
    options.debugged = true;
    options.folder = currentDirectory;
    StartedProcess process(commandLine, options);
    if (!process) return -1;
    bool killed = false;
    for (;;) {
        DEBUG_EVENT event = {};
        // The 60 s limit the silence between two events, not the whole run. The first timeout
        // kills the child and loops on to collect its exit event; a second one gives up.
        if (!::WaitForDebugEvent(&event, 60000)) {
            if (killed) return -1;
            ::TerminateProcess(process.Handle(), 9999);
            killed = true;
            continue;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: {
            // The debugger receives this file handle as its own and has to close it, or each run
            // would leak one.
            const FileHandle image(event.u.CreateProcessInfo.hFile);  // closed unused
            break;
        }
        case LOAD_DLL_DEBUG_EVENT: {
            const FileHandle library(event.u.LoadDll.hFile);  // closed unused
            break;
        }
        case EXCEPTION_DEBUG_EVENT:
            // The system raises a breakpoint in every debugged process as it starts, which must be
            // swallowed. Other exceptions go back to the child, so that its own handlers run or it
            // crashes as it would without a debugger.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case OUTPUT_DEBUG_STRING_EVENT: {
            // The text lies in the child's memory and is read before the child is continued, while
            // it is still there. The length counts the terminator, hence the trimming of trailing
            // nulls below.
            const OUTPUT_DEBUG_STRING_INFO& info = event.u.DebugString;
            std::string text(info.nDebugStringLength, '\0');
            SIZE_T read = 0;
            ::ReadProcessMemory(process.Handle(), info.lpDebugStringData, &text[0], text.size(),
                                &read);
            text.resize(read);
            while (!text.empty() && text.back() == '\0') text.pop_back();
            debugTexts.push_back(text);
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT: {
            // The exit event has to be continued too, or the child would never finish going away.
            DWORD code = event.u.ExitProcess.dwExitCode;
            ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            return killed ? -1 : static_cast<int>(code);
        }
        }
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
}
