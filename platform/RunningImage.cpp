#include "RunningImage.h"

#include "MappedImageProof.h"
#include "ModuleFileName.h"
#include "TextConversion.h"

namespace {

bool Fail(DWORD error) {
    ::SetLastError(error);
    return false;
}

// The module's name in the ANSI form that names the same file: refused when
// the code page holds it only as a best fit or not at all (Windows would
// then open a file of another name).
bool ReadExactAnsiName(HMODULE module, char (&path)[MAX_PATH]) {
    wchar_t wide[MAX_PATH];
    const DWORD wideLength = ::GetModuleFileNameW(module, wide, MAX_PATH);
    if (wideLength == 0) return false;
    if (wideLength >= MAX_PATH) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (ReadModuleFileName(module, path) == 0) return false;
    return AnsiToWide(path) == std::wstring(wide, wideLength) ||
           Fail(ERROR_NO_UNICODE_TRANSLATION);
}

}  // namespace

bool OpenRunningImage(HMODULE module, RunningImage& image) {
    image.file.Reset();
    image.path.clear();
    if (!module) module = ::GetModuleHandleA(nullptr);
    char path[MAX_PATH];
    if (!ReadExactAnsiName(module, path)) return false;
    // Shared for reading alone: while it is open no one can write, rename or
    // delete the file.
    FileHandle file(::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    if (!FileMatchesMappedImage(file.Get(), module, reinterpret_cast<ULONG_PTR>(module))) {
        const DWORD error = ::GetLastError();
        file.Reset();
        return Fail(error);
    }
    image.file = std::move(file);
    image.path = path;
    return true;
}
