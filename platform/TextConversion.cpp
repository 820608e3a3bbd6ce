#include "TextConversion.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace {

std::wstring AnsiToWide(const char* text, size_t length) {
    if (length == 0) return std::wstring();
    int count = ::MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    if (count <= 0) return std::wstring();
    std::wstring result(static_cast<size_t>(count), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &result[0], count);
    return result;
}

}  // namespace

std::string WideToCodePage(const wchar_t* text, size_t length, UINT codePage) {
    if (!text || length == 0) return std::string();
    int count = ::WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), nullptr, 0,
                                      nullptr, nullptr);
    if (count <= 0) return std::string();
    std::string result(static_cast<size_t>(count), '\0');
    ::WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), &result[0], count,
                          nullptr, nullptr);
    return result;
}

std::wstring AnsiToWide(const char* text) {
    return text ? AnsiToWide(text, std::strlen(text)) : std::wstring();
}

std::wstring AnsiToWide(const std::string& text) { return AnsiToWide(text.c_str(), text.size()); }

std::string WideToAnsi(const wchar_t* text) {
    return text ? WideToCodePage(text, std::wcslen(text), CP_ACP) : std::string();
}

std::string WideToAnsi(const std::wstring& text) {
    return WideToCodePage(text.c_str(), text.size(), CP_ACP);
}
