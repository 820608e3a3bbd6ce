// Another program that has a file of the store open, as a virus scanner, a
// backup or an overlapping run has it. One mode per run; each opens the file,
// sets the event named <ready> and then:
//   until <path> <release> <ready>    keeps it open, sharing nothing, until
//                                     the event <release> is set
//   deleting <path> <release> <ready> opens it for deletion, sharing reading,
//                                     writing and deletion, marks it for
//                                     deletion and keeps it open until the
//                                     event <release> is set
// Exit code 0 when the file was held as asked, 1 when it could not be opened
// or marked, 2 when an event was missing, 100 for a wrong command line.
#include "UniqueHandle.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool SetReady(const char* ready) {
    FileHandle event(::OpenEventA(EVENT_MODIFY_STATE, FALSE, ready));
    return event && ::SetEvent(event.Get());
}

bool WaitForRelease(const char* release) {
    FileHandle event(::OpenEventA(SYNCHRONIZE, FALSE, release));
    return event && ::WaitForSingleObject(event.Get(), 120000) == WAIT_OBJECT_0;
}

// Sets the file's delete disposition through the handle, as DeleteFile does:
// the file goes when the last handle on it is closed.
bool MarkForDeletion(HANDLE file) {
    using SetInformation = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
    auto setInformation = reinterpret_cast<SetInformation>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle"));
    const int FileDispositionInfo = 4;
    BOOLEAN deleteFile = TRUE;
    return setInformation && setInformation(file, FileDispositionInfo, &deleteFile,
                                            sizeof(deleteFile));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc != 5 || (mode != "until" && mode != "deleting")) {
        std::fprintf(stderr, "usage: file_holder until <path> <release> <ready>\n"
                             "       file_holder deleting <path> <release> <ready>\n");
        return 100;
    }
    const char* const path = argv[2];
    const char* const ready = argv[4];
    const bool deleting = mode == "deleting";
    FileHandle file(::CreateFileA(
        path, deleting ? DELETE | GENERIC_READ : GENERIC_READ,
        deleting ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0, nullptr,
        OPEN_EXISTING, 0, nullptr));
    if (!file || (deleting && !MarkForDeletion(file.Get()))) return 1;
    if (!SetReady(ready)) return 2;
    return WaitForRelease(argv[3]) ? 0 : 2;
}
