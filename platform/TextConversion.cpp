#include "TextConversion.h"

#include <windows.h>

#include <cstdint>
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
