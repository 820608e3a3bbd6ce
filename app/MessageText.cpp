#include "MessageText.h"

#include "SystemErrorText.h"

#include <vector>

std::string LoadMessageText(DWORD messageId, HMODULE module, DWORD languageId,
                            DWORD insertCount, const char* const* inserts) {
    return FormatMessageText(messageId, module, languageId, insertCount, inserts);
}

uint64_t GetFileVersion(const char* path) {
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return 0;
    std::vector<BYTE> buffer(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!::GetFileVersionInfoA(path, 0, size, buffer.data()) ||
        !::VerQueryValueA(buffer.data(), "\\", reinterpret_cast<void**>(&info), &infoSize) ||
        !info || infoSize < sizeof(VS_FIXEDFILEINFO))
        return 0;
    return (static_cast<uint64_t>(info->dwFileVersionMS) << 32) | info->dwFileVersionLS;
}

uint64_t GetModuleVersion(HMODULE module) {
    char path[MAX_PATH] = {};
    if (::GetModuleFileNameA(module, path, MAX_PATH) == 0) path[0] = '\0';
    path[MAX_PATH - 1] = '\0';
    return GetFileVersion(path);
}
