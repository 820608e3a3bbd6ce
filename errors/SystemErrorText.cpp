#include "SystemErrorText.h"

#include "TextConversion.h"
#include "UniqueHandle.h"

namespace {

constexpr DWORD InsertSlots = 100;

}  // namespace

std::string FormatMessageText(DWORD messageId, HMODULE module, DWORD languageId,
                              DWORD insertCount, const char* const* inserts) {
    DWORD_PTR arguments[InsertSlots];
    for (DWORD i = 0; i < InsertSlots; ++i) {
        const char* insert = (inserts && i < insertCount && inserts[i]) ? inserts[i] : "";
        arguments[i] = reinterpret_cast<DWORD_PTR>(insert);
    }
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY |
                  (module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
    char* buffer = nullptr;
    DWORD length = ::FormatMessageA(flags, module, messageId, languageId,
                                    reinterpret_cast<char*>(&buffer), 0,
                                    reinterpret_cast<va_list*>(arguments));
    const LocalMemory<char> owned(buffer);
    if (length == 0 || !owned) return std::string();
    return std::string(owned.Get(), length);
}

template <>
std::string GetSystemErrorText<char>(DWORD messageId, HMODULE module, DWORD languageId,
                                     DWORD insertCount, const char* const* inserts) {
    return FormatMessageText(messageId, module, languageId, insertCount, inserts);
}

template <>
std::wstring GetSystemErrorText<wchar_t>(DWORD messageId, HMODULE module, DWORD languageId,
                                         DWORD insertCount, const char* const* inserts) {
    return AnsiToWide(FormatMessageText(messageId, module, languageId, insertCount, inserts));
}
