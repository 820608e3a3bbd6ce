// The running program's own executable file, opened so that it can be
// neither written, renamed nor deleted until the owner closes it, and proved
// to be the image this process runs: the only file from which the program may
// start itself again.
#pragma once

#include "UniqueHandle.h"

#include <windows.h>

#include <string>

struct RunningImage {
    FileHandle file;   // open, FILE_SHARE_READ only (no write or delete sharing)
    std::string path;  // ANSI path the file was opened by (what CreateProcess is given)
};

// True when the file at the module's path is opened and proved to be the
// mapped image of `module` (the process's exe; null stands for it), see
// FileMatchesMappedImage; otherwise false with the thread's last error set to
// the cause and `image` left empty:
//   ERROR_INSUFFICIENT_BUFFER: the module's name does not fit into MAX_PATH;
//   ERROR_NO_UNICODE_TRANSLATION: the ANSI code page cannot hold the name
//     exactly (its ANSI form would name another file);
//   ERROR_SHARING_VIOLATION: another program has the file open for writing
//     or deleting, or does not share reading;
//   the open's own error (the file is gone, say);
//   ERROR_BAD_EXE_FORMAT or ERROR_FILE_INVALID: the file under that name is
//     not the running image.
// A byte-identical copy under that name counts as the running image: it is
// the same program.
bool OpenRunningImage(HMODULE module, RunningImage& image);
