#include "ModuleFileName.h"

DWORD ReadModuleFileName(HMODULE module, char (&path)[MAX_PATH]) {
    const DWORD length = ::GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        if (length != 0) ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        path[0] = '\0';
        return 0;
    }
    path[length] = '\0';
    return length;
}
