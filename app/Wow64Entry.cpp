#include "Wow64Entry.h"

#include "NamedFolders.h"
#include "RepairLog.h"
#include "RunEntries.h"
#include "TextConversion.h"
#include "Wow64.h"

void LogWow64SystemFolder() {
    if (!IsSeverityEnabled(LogSeverity::Info) || !IsRunningUnderWow64()) return;
    const std::wstring systemFolder = GetNamedFolderPath(L"System");
    const std::wstring realFolder = AnsiToWide(GetWow64SystemFolder());
    LogFormat(LogSeverity::Info, RepairCategory, RepairSourceFile, SxsMenderEntry::Wow64SystemFolder,
              L"SxsMender runs as a 32-bit program on 64-bit Windows: its system folder '%s' "
              L"stands for '%s'.",
              systemFolder.c_str(), realFolder.c_str());
}
