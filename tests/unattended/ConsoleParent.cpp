// A console program that starts another program as a parent with a console
// of its own would, an administrator's cmd prompt say, but gives the child no
// standard handles: what the child writes on this console it can only have
// reached through AttachConsole. Usage:
//   console_parent <text file> <program> [arguments...]
// Makes a new console, runs the program to its end, then writes the
// console's lines (trailing blanks cut) to the text file. The exit code is
// the program's; 1000 when it could not be started, 1001 when the console
// could not be made or read, 1002 when it still ran after a minute (a box
// that waits, say: it is ended, so that no window is left behind).
#include "UniqueHandle.h"

#include <windows.h>

#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 1000;
    // The console this process was given is not one its child could write
    // on under every host; a new one is.
    ::FreeConsole();
    if (!::AllocConsole()) return 1001;

    std::string commandLine = std::string("\"") + argv[2] + "\"";
    for (int at = 3; at < argc; ++at) commandLine += std::string(" ") + argv[at];
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;  // and every handle null
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info))
        return 1000;
    const ProcessHandle process(info.hProcess);
    const ThreadHandle thread(info.hThread);
    // The bound only ends a run whose child waits for a click.
    if (::WaitForSingleObject(process.Get(), 60000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.Get(), 1002);
        ::WaitForSingleObject(process.Get(), INFINITE);
        return 1002;
    }
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.Get(), &exitCode);

    const FileHandle console(::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    CONSOLE_SCREEN_BUFFER_INFO screen = {};
    if (!console.IsValid() || !::GetConsoleScreenBufferInfo(console.Get(), &screen)) return 1001;
    std::ofstream text(argv[1], std::ios::binary);
    for (SHORT row = 0; row < screen.dwCursorPosition.Y; ++row) {
        std::string line(static_cast<size_t>(screen.dwSize.X), ' ');
        DWORD read = 0;
        if (!::ReadConsoleOutputCharacterA(console.Get(), &line[0], screen.dwSize.X, {0, row},
                                           &read))
            return 1001;
        line.resize(read);
        line.erase(line.find_last_not_of(' ') + 1);
        text << line << "\r\n";
    }
    return text ? static_cast<int>(exitCode) : 1001;
}
