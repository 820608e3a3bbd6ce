#include "TextConversion.h"

#include <windows.h>

#include <climits>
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

namespace {

// Whether `converted` in `codePage` gives `text` back unchanged.
bool ConvertsBackUnchanged(const wchar_t* text, size_t length, UINT codePage,
                           const std::string& converted) {
    const int count = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, converted.data(),
                                            static_cast<int>(converted.size()), nullptr, 0);
    if (count <= 0 || static_cast<size_t>(count) != length) return false;
    std::wstring back(static_cast<size_t>(count), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, converted.data(),
                          static_cast<int>(converted.size()), &back[0], count);
    return back.compare(0, back.size(), text, length) == 0;
}

// UTF-8 holds every character: it takes neither WC_NO_BEST_FIT_CHARS nor a
// used-default flag (Windows refuses the call with them), and only a lone
// surrogate, which comes back as U+FFFD, has no exact form.
bool WideToUtf8Exact(const wchar_t* text, int length, std::string& converted) {
    const int count = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return false;
    converted.assign(static_cast<size_t>(count), '\0');
    if (::WideCharToMultiByte(CP_UTF8, 0, text, length, &converted[0], count, nullptr, nullptr) !=
            count ||
        !ConvertsBackUnchanged(text, static_cast<size_t>(length), CP_UTF8, converted)) {
        converted.clear();
        return false;
    }
    return true;
}

}  // namespace

bool WideToCodePageExact(const wchar_t* text, size_t length, UINT codePage,
                         std::string& converted) {
    converted.clear();
    if (length == 0) return true;
    if (!text) return false;
    const int wideLength = static_cast<int>(length);
    // The ANSI code page is UTF-8 where Windows 10 is set to use it so.
    if (codePage == CP_UTF8 || (codePage == CP_ACP && ::GetACP() == CP_UTF8))
        return WideToUtf8Exact(text, wideLength, converted);
    // A UTF-16 unit takes at most two bytes in an ANSI code page.
    if (length > static_cast<size_t>(INT_MAX / 2)) return false;
    std::string buffer(length * 2, '\0');
    BOOL usedDefault = FALSE;
    const int count =
        ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, wideLength, &buffer[0],
                              static_cast<int>(buffer.size()), nullptr, &usedDefault);
    if (count <= 0 || usedDefault) return false;
    buffer.resize(static_cast<size_t>(count));
    converted.swap(buffer);
    return true;
}

bool WideToAnsiExact(const std::wstring& text, std::string& converted) {
    return WideToCodePageExact(text.c_str(), text.size(), CP_ACP, converted);
}
