#include "Wow64Entry.h"

#include "NamedFolders.h"
#include "RepairLog.h"
#include "TextConversion.h"
#include "Wow64.h"

#include <cstdint>

namespace {

constexpr int32_t Wow64SystemFolderEntry = 358;

}  // namespace

void LogWow64SystemFolder() {
    if (!IsSeverityEnabled(LogSeverity::Info) || !IsRunningUnderWow64()) return;
    const std::wstring systemFolder = GetNamedFolderPath(L"System");
    const std::wstring realFolder = AnsiToWide(GetWow64SystemFolder());
    LogFormat(LogSeverity::Info, RepairCategory, RepairSourceFile, Wow64SystemFolderEntry,
              L"SxsMender runs as a 32-bit program on 64-bit Windows: its system folder '%s' "
              L"stands for '%s'.",
              systemFolder.c_str(), realFolder.c_str());
}
