// The wide entries of the run, from the source file ".\SxsMender": those of
// the repair (ManifestRepair.cpp), of the file changes it makes in the store
// (StoreFiles.cpp) and of the run's unexpected ends (RunEnding.cpp), by the
// ids of RunEntries.h. Each helper tests the severity before it builds any
// text; the arguments are values already at hand.
#pragma once

#include "Logging.h"
#include "SystemErrorText.h"

#include <windows.h>

#include <cstdint>

inline const char* const RepairSourceFile = ".\\SxsMender";
inline const wchar_t* const RepairCategory = L"SxsMender";
inline const wchar_t* const OrphanCategory = L"ResourceManifests";

inline void RepairLog(LogSeverity severity, int32_t entryId, const wchar_t* text,
                      const wchar_t* category = RepairCategory) {
    if (IsSeverityEnabled(severity))
        LogMessage(severity, category, RepairSourceFile, entryId, text);
}

template <typename... Arguments>
void RepairLogFormat(LogSeverity severity, const wchar_t* category, int32_t entryId,
                     const wchar_t* format, Arguments... arguments) {
    if (IsSeverityEnabled(severity))
        LogFormat(severity, category, RepairSourceFile, entryId, format, arguments...);
}

// An error entry of a failed call in category "SxsMender": the paths the
// format names, then the call's error code and its system text.
template <typename... Paths>
void LogSxsMenderFailure(int32_t entryId, const wchar_t* format, DWORD error,
                         const Paths&... paths) {
    if (!IsSeverityEnabled(LogSeverity::Error)) return;
    LogFormat(LogSeverity::Error, RepairCategory, RepairSourceFile, entryId, format,
              paths.c_str()..., static_cast<unsigned>(error),
              GetSystemErrorText<wchar_t>(error).c_str());
}
