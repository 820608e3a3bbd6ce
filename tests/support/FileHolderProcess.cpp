#include "FileHolderProcess.h"

#include "TestSupport.h"

FileHolderProcess::FileHolderProcess(const std::string& mode, const std::string& path,
                       const std::string& argument)
    : readyName_(UniqueName("holder-ready")),
      releaseName_(UniqueName("holder-release")),
      ready_(::CreateEventA(nullptr, TRUE, FALSE, readyName_.c_str())),
      release_(::CreateEventA(nullptr, TRUE, FALSE, releaseName_.c_str())) {
    const std::string program = std::string(SXS_TEST_BIN) + "\\app\\file_holder.exe";
    process_ = StartedProcess("\"" + program + "\" " + mode + " \"" + path + "\" " +
                              (argument.empty() ? releaseName_ : argument) + " " + readyName_);
}

FileHolderProcess::~FileHolderProcess() {
    Release();
    process_.Wait(60000);
}

bool FileHolderProcess::Ready() const {
    if (!process_) return false;
    const HANDLE either[] = {ready_.Get(), process_.Handle()};
    return ::WaitForMultipleObjects(2, either, FALSE, 60000) == WAIT_OBJECT_0;
}

void FileHolderProcess::Release() const { ::SetEvent(release_.Get()); }
