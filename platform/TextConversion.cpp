#include "TextConversion.h"

#include <windows.h>

#include <cstdint>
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

char* PutCodePoint(char* out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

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

std::string WideToUtf8(const wchar_t* text, size_t length) {
    // Three bytes per unit is the most any unit needs (a pair takes four for two).
    std::string bytes(length * 3, '\0');
    char* start = &bytes[0];
    char* out = start;
    uint32_t pendingHigh = 0;
    for (size_t at = 0; at < length; ++at) {
        uint32_t unit = static_cast<uint16_t>(text[at]);
        if (pendingHigh) {
            if (IsLowSurrogate(unit)) {
                out = PutCodePoint(out, 0x10000 + (pendingHigh - 0xD800) * 0x400 + (unit - 0xDC00));
                pendingHigh = 0;
                continue;
            }
            out = PutCodePoint(out, pendingHigh);
            pendingHigh = 0;
        }
        if (IsHighSurrogate(unit))
            pendingHigh = unit;
        else
            out = PutCodePoint(out, unit);
    }
    if (pendingHigh) out = PutCodePoint(out, pendingHigh);
    bytes.resize(static_cast<size_t>(out - start));
    return bytes;
}

std::string WideToUtf8(const std::wstring& text) { return WideToUtf8(text.data(), text.size()); }
namespace {

// Whether the text holds a surrogate without its partner, the one thing that
// UTF-8 has no exact form for (it would come back as U+FFFD).
bool HasLoneSurrogate(const wchar_t* text, size_t length) {
    for (size_t at = 0; at < length; ++at) {
        const bool high = text[at] >= 0xD800 && text[at] <= 0xDBFF;
        const bool low = text[at] >= 0xDC00 && text[at] <= 0xDFFF;
        if (low) return true;
        if (!high) continue;
        if (at + 1 == length || text[at + 1] < 0xDC00 || text[at + 1] > 0xDFFF) return true;
        ++at;
    }
    return false;
}

// UTF-16 to UTF-8 (or to the ANSI code page where it is UTF-8), which
// takes neither WC_NO_BEST_FIT_CHARS nor a used-default flag (Windows
// refuses the call with them) and holds every character.
bool WideToUtf8Exact(const wchar_t* text, size_t length, std::string& converted) {
    if (HasLoneSurrogate(text, length)) return false;
    converted = WideToCodePage(text, length, CP_UTF8);
    return !converted.empty();
}

}  // namespace

bool WideToCodePageExact(const wchar_t* text, size_t length, UINT codePage,
                         std::string& converted) {
    converted.clear();
    if (length == 0) return true;
    if (!text) return false;
    const int wideLength = static_cast<int>(length);
    if (codePage == CP_UTF8) return WideToUtf8Exact(text, length, converted);
    // A UTF-16 unit takes at most two bytes in an ANSI code page.
    if (length > static_cast<size_t>(INT_MAX / 2)) return false;
    std::string buffer(length * 2, '\0');
    BOOL usedDefault = FALSE;
    const int count =
        ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text, wideLength, &buffer[0],
                              static_cast<int>(buffer.size()), nullptr, &usedDefault);
    if (count <= 0) {
        // Of the ANSI code pages only UTF-8 (where Windows 10 is set to use
        // it) refuses the flags.
        const DWORD error = ::GetLastError();
        const bool refused = error == ERROR_INVALID_FLAGS || error == ERROR_INVALID_PARAMETER;
        return codePage == CP_ACP && refused && WideToUtf8Exact(text, length, converted);
    }
    if (usedDefault) return false;
    buffer.resize(static_cast<size_t>(count));
    converted.swap(buffer);
    return true;
}

bool WideToAnsiExact(const std::wstring& text, std::string& converted) {
    return WideToCodePageExact(text.c_str(), text.size(), CP_ACP, converted);
}
