#include "ReplacementFile.h"

#include "FileOperations.h"

#include <windows.h>

#include <cstdint>

namespace {

const wchar_t* const Ending = L".new";
constexpr size_t IdDigits = 8;
constexpr size_t TimeDigits = 16;

struct Writer {
    DWORD processId;
    uint64_t creationTime;  // FILETIME units
};

uint64_t CreationTimeOf(HANDLE process) {
    FILETIME creation = {}, exit, kernel, user;
    if (!::GetProcessTimes(process, &creation, &exit, &kernel, &user)) return 0;
    return (static_cast<uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
}

void AppendHex(std::wstring& text, uint64_t value, size_t digits) {
    for (size_t digit = digits; digit-- > 0;)
        text += L"0123456789ABCDEF"[(value >> (4 * digit)) & 0xF];
}

bool ParseHex(const std::wstring& text, size_t at, size_t digits, uint64_t& value) {
    value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        wchar_t c = text[i];
        unsigned digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return false;
        value = (value << 4) | digit;
    }
    return true;
}

// The writer named by `fileName`, which is `manifestName` and the suffix.
bool ParseReplacementName(const std::wstring& fileName, const std::wstring& manifestName,
                          Writer& writer) {
    const size_t idAt = manifestName.size() + 1;
    const size_t timeAt = idAt + IdDigits + 1;
    const size_t endingAt = timeAt + TimeDigits;
    const std::wstring ending = Ending;
    uint64_t id = 0;
    if (fileName.size() != endingAt + ending.size() ||
        fileName.compare(0, manifestName.size(), manifestName) != 0 ||
        fileName[idAt - 1] != L'.' || fileName[timeAt - 1] != L'.' ||
        fileName.compare(endingAt, ending.size(), ending) != 0 ||
        !ParseHex(fileName, idAt, IdDigits, id) ||
        !ParseHex(fileName, timeAt, TimeDigits, writer.creationTime))
        return false;
    writer.processId = static_cast<DWORD>(id);
    return true;
}

// True while another process with this id and creation time runs. A process
// id alone is not enough: Windows gives the id of an ended process to new ones.
bool IsRunningOtherProcess(const Writer& writer) {
    if (writer.processId == ::GetCurrentProcessId()) return false;
    ProcessHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE,
                                        writer.processId));
    return process && ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT &&
           CreationTimeOf(process.Get()) == writer.creationTime;
}

}  // namespace

std::wstring ReplacementPath(const std::wstring& manifestPath) {
    static const uint64_t creationTime = CreationTimeOf(::GetCurrentProcess());
    std::wstring path = manifestPath + L".";
    AppendHex(path, ::GetCurrentProcessId(), IdDigits);
    path += L".";
    AppendHex(path, creationTime, TimeDigits);
    return path + Ending;
}

std::vector<std::wstring> LeftoverReplacements(const std::wstring& manifestPath) {
    const size_t nameAt = manifestPath.rfind(L'\\') + 1;  // 0 when there is no folder
    const std::wstring folder = manifestPath.substr(0, nameAt);
    const std::wstring manifestName = manifestPath.substr(nameAt);
    std::vector<std::wstring> leftovers;
    for (const std::wstring& name : FindFileNames(manifestPath + L".*" + Ending)) {
        Writer writer;
        if (ParseReplacementName(name, manifestName, writer) && !IsRunningOtherProcess(writer))
            leftovers.push_back(folder + name);
    }
    return leftovers;
}
