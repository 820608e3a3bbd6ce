#include "ReregistrationProtocol.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* at) {
    while (IsBlank(*at)) ++at;
    return at;
}

// Past the program's name: up to its closing quote when it starts with one
// (a quoted name may hold blanks), else up to the first blank.
const char* SkipProgramName(const char* at) {
    if (*at == '"') {
        ++at;
        while (*at != '\0' && *at != '"') ++at;
        if (*at == '"') ++at;
        return at;
    }
    while (*at != '\0' && !IsBlank(*at)) ++at;
    return at;
}

// A decimal number of at most 10 digits that fits into 32 bits, ended by a
// blank or the end of the text.
bool ReadNumber(const char*& at, DWORD& value) {
    uint64_t number = 0;
    const char* start = at;
    while (*at >= '0' && *at <= '9' && at - start < 10) number = number * 10 + (*at++ - '0');
    if (at == start || number > 0xFFFFFFFFu || (*at != '\0' && !IsBlank(*at))) return false;
    value = static_cast<DWORD>(number);
    return true;
}

// Whether `at` starts with ReregistrationArgument (ASCII letters in either
// case), ended by a blank or the end of the text.
bool StartsWithArgument(const char* at, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char c = at[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ReregistrationArgument[i]) return false;
    }
    return at[length] == '\0' || IsBlank(at[length]);
}

}  // namespace

ReregistrationAsk ReadReregistrationRequest(const char* commandLine,
                                            ReregistrationRequest& request) {
    request = ReregistrationRequest();
    if (!commandLine) return ReregistrationAsk::NotAsked;
    const char* at = SkipBlanks(SkipProgramName(SkipBlanks(commandLine)));
    const size_t length = std::strlen(ReregistrationArgument);
    if (!StartsWithArgument(at, length)) return ReregistrationAsk::NotAsked;
    at = SkipBlanks(at + length);
    DWORD pipe = 0;
    DWORD parent = 0;
    if (!ReadNumber(at, pipe)) return ReregistrationAsk::Refused;
    at = SkipBlanks(at);
    if (!ReadNumber(at, parent) || *SkipBlanks(at) != '\0') return ReregistrationAsk::Refused;
    const auto handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(pipe));
    if (pipe == 0 || ::GetFileType(handle) != FILE_TYPE_PIPE) return ReregistrationAsk::Refused;
    request.reportPipe = handle;
    request.parentId = parent;
    return ReregistrationAsk::Asked;
}

std::string ReregistrationCommandLine(const std::string& program, HANDLE reportPipe,
                                      DWORD parentId) {
    char numbers[32];
    ::wsprintfA(numbers, " %lu %lu",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(reportPipe)),
                static_cast<unsigned long>(parentId));
    std::string commandLine = "\"";
    commandLine += program;
    commandLine += "\" ";
    commandLine += ReregistrationArgument;
    commandLine += numbers;
    return commandLine;
}
