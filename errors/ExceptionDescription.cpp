#include "ExceptionDescription.h"

#include "TextConversion.h"
#include "UniqueHandle.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

constexpr LONG RegistryTextSize = 1024;
constexpr size_t LocationSize = 1024;  // at most 1023 characters of location

void TrimTrailingLineEnds(std::string& text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
}

// The system text as one line: trailing line ends gone, inner CRs removed
// and inner LFs turned into blanks.
std::string OneLine(const char* text) {
    std::string trimmed(text ? text : "");
    TrimTrailingLineEnds(trimmed);
    std::string line;
    line.reserve(trimmed.size());
    for (char c : trimmed) {
        if (c == '\r') continue;
        line.push_back(c == '\n' ? ' ' : c);
    }
    return line;
}

// The default value of HKEY_CLASSES_ROOT\<path>; false unless it is read
// whole into the 1024-byte buffer.
bool ReadClassesRootText(const std::string& path, std::string& text) {
    char buffer[RegistryTextSize] = {};
    LONG size = RegistryTextSize;
    if (::RegQueryValueA(HKEY_CLASSES_ROOT, path.c_str(), buffer, &size) != ERROR_SUCCESS)
        return false;
    text.assign(buffer, strnlen(buffer, sizeof(buffer)));
    return true;
}

std::string Location(const char* sourceFile, int32_t line) {
    if (!sourceFile) return std::string();
    char location[LocationSize];
    // The run-time library's "%hs" is a narrow string; GCC's checker reads it otherwise.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    _snprintf(location, LocationSize - 1, " [%hs(%d)]", sourceFile, static_cast<int>(line));
#pragma GCC diagnostic pop
    location[LocationSize - 1] = '\0';
    return location;
}

std::string Head(const char* head, const char* context) {
    std::string text(head);
    if (context) {
        text += " in ";
        text += context;
    }
    text += ": ";
    return text;
}

// Copies a text that the error information handed over; the text is freed
// on every way out, a copy that runs out of memory included.
bool TakeText(HRESULT result, BSTR received, std::wstring& text) {
    SystemString owner(received);
    if (FAILED(result)) return false;
    if (received) text.assign(received, ::SysStringLen(received));
    return true;
}

// Source and description of the error information. A failure leaves
// whatever was not read by then empty; the source is read first.
void ReadSourceAndDescription(IErrorInfo* info, std::wstring& source,
                              std::wstring& description) {
    if (!info) return;
    try {
        BSTR text = nullptr;
        HRESULT result = info->GetSource(&text);
        if (!TakeText(result, text, source)) return;
        text = nullptr;
        result = info->GetDescription(&text);
        TakeText(result, text, description);
    } catch (...) {
        // Out of memory while copying: what was not read stays empty.
    }
}

std::string SourceName(const std::wstring& source) {
    if (source.empty()) return std::string();
    std::string name;
    if (ReadClassesRootText(WideToAnsi(source), name)) return name;
    return WideToCodePage(source.data(), source.size(), CP_THREAD_ACP);
}

std::string InterfaceName(IErrorInfo* info) {
    GUID id = {};
    if (!info || FAILED(info->GetGUID(&id))) return std::string();
    const GUID none = {};
    if (std::memcmp(&id, &none, sizeof(id)) == 0) return std::string();
    wchar_t text[128] = {};
    if (::StringFromGUID2(id, text, 128) <= 0) return std::string();
    std::string name;
    if (ReadClassesRootText("Interface\\" + WideToAnsi(text), name)) return name;
    return WideToCodePage(text, std::wcslen(text), CP_THREAD_ACP);
}

}  // namespace

std::string DescribeException(const char* message, const char* context, const char* sourceFile,
                              int32_t line) {
    std::string text = Head("Exception", context);
    if (message) text += message;
    text += Location(sourceFile, line);
    return text;
}

std::string DescribeException(const char* message, const char* sourceFile, int32_t line) {
    return DescribeException(message, nullptr, sourceFile, line);
}

std::string DescribeComError(const _com_error& error, const char* context,
                             const char* sourceFile, int32_t line) {
    const std::string systemText = OneLine(GetComErrorText(error));

    IErrorInfo* info = error.ErrorInfo();
    std::wstring source;
    std::wstring wideDescription;
    ReadSourceAndDescription(info, source, wideDescription);
    std::string description =
        WideToCodePage(wideDescription.data(), wideDescription.size(), CP_THREAD_ACP);
    TrimTrailingLineEnds(description);

    const std::string sourceName = SourceName(source);
    const std::string interfaceName = InterfaceName(info);

    char code[16];
    _snprintf(code, sizeof(code), "%lx", static_cast<unsigned long>(error.Error()));
    code[sizeof(code) - 1] = '\0';

    std::string text = Head((std::string("Exception 0x") + code).c_str(), context);
    text += description.empty() ? systemText : description;
    bool clauseOpen = false;
    if (!sourceName.empty()) {
        text += " (Source: ";
        text += sourceName;
        clauseOpen = true;
    }
    if (!interfaceName.empty()) {
        text += clauseOpen ? "; " : " (";
        text += "Interface: ";
        text += interfaceName;
        clauseOpen = true;
    }
    if (clauseOpen) text += ")";
    text += Location(sourceFile, line);
    return text;
}

std::string DescribeComError(const _com_error& error, const char* sourceFile, int32_t line) {
    return DescribeComError(error, nullptr, sourceFile, line);
}
