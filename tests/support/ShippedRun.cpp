#include "ShippedRun.h"

ShippedRun::ShippedRun(const std::string& exeName)
    : exeName_(exeName),
      exe_(program_ / exeName),
      appDefaultsKey_("Software\\Wine\\AppDefaults\\" + exeName),
      appDefaults_(HKEY_CURRENT_USER, appDefaultsKey_) {}

void ShippedRun::SetUp() {
    ASSERT_TRUE(::CopyFileA(SXS_SHIPPED_EXE, exe_.c_str(), FALSE)) << SXS_SHIPPED_EXE;
}

ChildLogging& ShippedRun::LogEverything() {
    if (!log_) log_.emplace(exeName_, program_ / "sxsmender.log");
    return *log_;
}

int ShippedRun::Run(const std::string& currentFolder) const {
    if (log_) log_->RemoveLog();
    StartOptions options;
    options.folder = currentFolder.empty() ? program_.Path().c_str() : currentFolder.c_str();
    const StartedProcess run("\"" + exe_ + "\"", options);
    lastRunId_ = run.Id();
    return run.Wait(120000);
}

StartedProcess ShippedRun::Start(StartOptions options) const {
    if (!options.folder) options.folder = program_.Path().c_str();
    return StartedProcess("\"" + exe_ + "\"", options);
}

void ShippedRun::SetWindowsVersion(const char* version) const {
    SetRegistryString(HKEY_CURRENT_USER, appDefaultsKey_, "Version", version);
}
