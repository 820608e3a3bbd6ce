#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <windows.h>

std::string ChildProgram() {
    return std::string("\"") + SXS_TEST_BIN + "\\logoutput\\log_output_child.exe\"";
}

std::vector<StartedProcess> StartGated(
    int count, const std::function<std::string(const std::string& ready, const std::string& gate)>&
                   commandLine) {
    const std::string ready = UniqueName("ready"), gate = UniqueName("gate");
    EventHandle gateEvent(::CreateEventA(nullptr, TRUE, FALSE, gate.c_str()));
    std::vector<StartedProcess> children;
    std::vector<EventHandle> readyEvents;
    for (int child = 0; child < count; ++child) {
        const std::string readyName = ready + "-" + std::to_string(child);
        readyEvents.emplace_back(::CreateEventA(nullptr, TRUE, FALSE, readyName.c_str()));
        StartedProcess started(commandLine(readyName, gate));
        if (!started) {
            ADD_FAILURE() << "child " << child << " not started";
            return children;
        }
        children.push_back(std::move(started));
    }
    for (const EventHandle& event : readyEvents)
        if (::WaitForSingleObject(event.Get(), 60000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "a child did not get ready";
            children.clear();
            return children;
        }
    ::SetEvent(gateEvent.Get());
    return children;
}

int RunUnderDebugger(const std::string& commandLine, std::vector<std::string>& debugTexts) {
    StartOptions options;
    options.debugged = true;
    StartedProcess process(commandLine, options);
    if (!process) return -1;
    bool killed = false;
    for (;;) {
        DEBUG_EVENT event = {};
        if (!::WaitForDebugEvent(&event, 60000)) {
            if (killed) return -1;
            ::TerminateProcess(process.Handle(), 9999);
            killed = true;
            continue;
        }
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile) ::CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile) ::CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case OUTPUT_DEBUG_STRING_EVENT: {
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
            DWORD code = event.u.ExitProcess.dwExitCode;
            ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            return killed ? -1 : static_cast<int>(code);
        }
        }
        ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
}
