// What the tests of where libraries come from share: the planted DLLs (each
// creates "<its path>.ran" when its DllMain runs, PlantedDll.cpp), a file
// moved out of the way for a test, and the machine's Path, whose folders the
// registration check's last place searches (SavedVariables.h).
#pragma once

#include "SavedVariables.h"

#include <windows.h>

#include <string>
#include <utility>

inline std::string PlantedDll(const std::string& name) {
    return std::string(SXS_TEST_BIN) + "\\e2e\\planted\\" + name;
}

// A file moved out of the way, and moved back when the object goes.
class SetAside {
public:
    SetAside(std::string path, std::string keep) : path_(std::move(path)), keep_(std::move(keep)) {
        moved_ = ::MoveFileExA(path_.c_str(), keep_.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != FALSE;
    }
    ~SetAside() {
        if (moved_)
            ::MoveFileExA(keep_.c_str(), path_.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
    }
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;
    bool Moved() const { return moved_; }
    const std::string& Kept() const { return keep_; }

private:
    std::string path_;
    std::string keep_;
    bool moved_ = false;
};
