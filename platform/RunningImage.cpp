// STAND-IN (see RunningImage.h): replaced at the merge.
#include "RunningImage.h"

#include "ModuleFileName.h"

#include <utility>

bool OpenRunningImage(HMODULE module, RunningImage& image) {
    image = RunningImage();
    char path[MAX_PATH];
    if (ReadModuleFileName(module, path) == 0) return false;
    FileHandle file(::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    image.file = std::move(file);
    image.path = path;
    return true;
}
