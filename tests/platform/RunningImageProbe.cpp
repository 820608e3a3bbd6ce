// A program that proves its own image, for the tests of a file swapped under
// a running program's name and of the hold on a proved file:
//   running_image_probe prove                    exit code 0 when proved, else
//                                                the proof's last error
//   running_image_probe hold <ready> <release>   proves, sets the event
//                                                <ready>, holds the file until
//                                                <release> is set; exit code 0
//                                                or the proof's last error
#include "RunningImage.h"

#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    RunningImage image;
    if (!OpenRunningImage(nullptr, image)) return static_cast<int>(::GetLastError());
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0) {
        EventHandle ready(::OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]));
        EventHandle release(::OpenEventA(SYNCHRONIZE, FALSE, argv[3]));
        if (!ready || !release) return 1000;
        ::SetEvent(ready.Get());
        ::WaitForSingleObject(release.Get(), INFINITE);
        return 0;
    }
    return argc == 2 && std::strcmp(argv[1], "prove") == 0 ? 0 : 1001;
}
