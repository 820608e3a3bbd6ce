#include "MessageText.h"

#include "ModuleFileName.h"
#include "SystemErrorText.h"
#include "SystemLibrary.h"
#include "UniqueHandle.h"

#include <vector>

namespace {

using VersionInfoSizeFunction = DWORD(WINAPI*)(const char* path, DWORD* handle);
using VersionInfoFunction = BOOL(WINAPI*)(const char* path, DWORD handle, DWORD size,
                                          void* data);
using QueryValueFunction = BOOL(WINAPI*)(const void* block, const char* subBlock,
                                         void** value, UINT* size);

// The version functions of the system folder's version.dll, found at run
// time: the program imports no library beyond the system's known ones.
struct VersionLibrary {
    LibraryHandle library{LoadSystemLibrary("version.dll")};
    VersionInfoSizeFunction getSize = reinterpret_cast<VersionInfoSizeFunction>(
        Find("GetFileVersionInfoSizeA"));
    VersionInfoFunction getInfo =
        reinterpret_cast<VersionInfoFunction>(Find("GetFileVersionInfoA"));
    QueryValueFunction queryValue = reinterpret_cast<QueryValueFunction>(Find("VerQueryValueA"));

    FARPROC Find(const char* name) const {
        return FindSystemFunction(library.Get(), name);
    }
    bool IsWhole() const { return getSize && getInfo && queryValue; }
};

}  // namespace

std::string LoadMessageText(DWORD messageId, HMODULE module, DWORD languageId,
                            DWORD insertCount, const char* const* inserts) {
    return FormatMessageText(messageId, module, languageId, insertCount, inserts);
}

uint64_t GetFileVersion(const char* path) {
    const VersionLibrary version;
    if (!version.IsWhole()) return 0;
    DWORD ignored = 0;
    DWORD size = version.getSize(path, &ignored);
    if (size == 0) return 0;
    std::vector<BYTE> buffer(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!version.getInfo(path, 0, size, buffer.data()) ||
        !version.queryValue(buffer.data(), "\\", reinterpret_cast<void**>(&info), &infoSize) ||
        !info || infoSize < sizeof(VS_FIXEDFILEINFO))
        return 0;
    return (static_cast<uint64_t>(info->dwFileVersionMS) << 32) | info->dwFileVersionLS;
}

uint64_t GetModuleVersion(HMODULE module) {
    char path[MAX_PATH];
    if (ReadModuleFileName(module, path) == 0) return 0;
    return GetFileVersion(path);
}
