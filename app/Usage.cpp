#include "Usage.h"

#include "MessageText.h"
#include "ShellSystemCalls.h"
#include "SystemLibrary.h"
#include "TextConversion.h"
#include "UniqueHandle.h"
#include "WindowStation.h"

namespace {

constexpr DWORD CaptionMessage = 100;
constexpr DWORD UsageMessage = 110;
constexpr DWORD UnknownArgumentMessage = 111;

bool WriteWhole(HANDLE output, const std::string& text) {
    DWORD written = 0;
    return ::WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

bool WriteToStandardOutput(const std::string& text) {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    return output && output != INVALID_HANDLE_VALUE && WriteWhole(output, text);
}

// Windows 2000 has no AttachConsole; a GUI program has no console of its own
// unless it was given one.
bool WriteToParentConsole(const std::string& text) {
    using AttachConsoleFunction = BOOL(WINAPI*)(DWORD);
    const auto attachConsole = reinterpret_cast<AttachConsoleFunction>(
        FindSystemFunction("kernel32.dll", "AttachConsole"));
    if (!attachConsole) return false;
    if (!attachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED)
        return false;
    const FileHandle console(::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    return console.IsValid() && WriteWhole(console.Get(), text);
}

}  // namespace

std::string UsageText(HMODULE module, const RunOptions& options) {
    std::string text;
    if (options.unknownArgument) {
        const std::string argument = WideToAnsi(*options.unknownArgument);
        const char* const inserts[] = {argument.c_str()};
        text = LoadMessageText(UnknownArgumentMessage, module, 0, 1, inserts) + "\r\n\r\n";
    }
    return text + LoadMessageText(UsageMessage, module, 0, 0, nullptr);
}

int ShowUsage(HMODULE module, const RunOptions& options) {
    const std::string text = UsageText(module, options);
    if (WriteToStandardOutput(text + "\r\n") || WriteToParentConsole(text + "\r\n"))
        return UsageExitCode;
    if (!options.quiet && IsWindowStationVisible()) {
        const UINT icon = options.unknownArgument ? MB_ICONERROR : MB_ICONINFORMATION;
        const std::string caption = LoadMessageText(CaptionMessage, module, 0, 0, nullptr);
        GetShellSystemCalls().messageBox(nullptr, text.c_str(), caption.c_str(),
                                         MB_OK | icon | MB_SETFOREGROUND);
    }
    return UsageExitCode;
}
