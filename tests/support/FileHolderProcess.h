// Another program that has a file of the store open, as a virus scanner, a
// backup or an overlapping run has it: app/file_holder.exe of this build,
// holding one file until it lets go and ends, when the object goes at the
// latest.
#pragma once

#include "StartedProcess.h"
#include "UniqueHandle.h"

#include <string>

class FileHolderProcess {
public:
    // `mode` and `argument` as file_holder.exe takes them; an empty
    // `argument` stands for the event that Release() sets. The file is held
    // once Ready() returned true.
    FileHolderProcess(const std::string& mode, const std::string& path,
                      const std::string& argument);
    ~FileHolderProcess();

    // Whether the holder has the file, waiting a minute at most.
    bool Ready() const;
    void Release() const;
    // The holder's exit code once it has ended.
    int Exit() const { return process_.Wait(60000); }

private:
    std::string readyName_;
    std::string releaseName_;
    FileHandle ready_, release_;
    StartedProcess process_;
};
