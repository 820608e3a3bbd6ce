#include "ChildProcess.h"

#include <windows.h>

std::string ChildProgram() {
    return std::string("\"") + SXS_TEST_BIN + "\\logoutput\\log_output_child.exe\"";
}

std::string UniqueName(const std::string& prefix) {
    static int counter = 0;
    return prefix + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(::GetTickCount()) + "-" + std::to_string(++counter);
}

FileHandle StartProcess(const std::string& commandLine) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process))
        return FileHandle();
    ::CloseHandle(process.hThread);
    return FileHandle(process.hProcess);
}

int WaitForExit(const FileHandle& process, DWORD timeoutMs) {
    if (!process) return -1;
    if (::WaitForSingleObject(process.Get(), timeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.Get(), 9999);
        ::WaitForSingleObject(process.Get(), 10000);
        return -1;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.Get(), &code);
    return static_cast<int>(code);
}

int RunUnderDebugger(const std::string& commandLine, std::vector<std::string>& debugTexts) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE,
                          DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &startup, &process))
        return -1;
    FileHandle processHandle(process.hProcess);
    FileHandle threadHandle(process.hThread);
    bool killed = false;
    for (;;) {
        DEBUG_EVENT event = {};
        if (!::WaitForDebugEvent(&event, 60000)) {
            if (killed) return -1;
            ::TerminateProcess(process.hProcess, 9999);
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
            ::ReadProcessMemory(process.hProcess, info.lpDebugStringData, &text[0], text.size(),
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
