// A program put under the name of a running sxsmender.exe after its file was
// renamed away: when it runs it creates "<its own path>.ran" and ends.
#include <windows.h>

int main() {
    char marker[MAX_PATH + 8];
    const DWORD length = ::GetModuleFileNameA(nullptr, marker, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    ::lstrcpyA(marker + length, ".ran");
    HANDLE file = ::CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return 0;
}
