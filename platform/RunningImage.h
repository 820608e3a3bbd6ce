// STAND-IN until the real unit is merged: it opens the program's own file
// with no write or delete sharing and proves nothing about it. The merge
// replaces this header and RunningImage.cpp with the real ones, which keep
// this interface.
#pragma once

#include "UniqueHandle.h"

#include <windows.h>

#include <string>

struct RunningImage {
    FileHandle file;   // open, FILE_SHARE_READ only
    std::string path;  // ANSI path the file was opened by
};

// True when the file at the module's path could be opened; false with the
// thread's last error set otherwise.
bool OpenRunningImage(HMODULE module, RunningImage& image);
