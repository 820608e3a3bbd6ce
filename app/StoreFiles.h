// How the repair opens and changes files of the store: an installed manifest
// is read through one open that says why it failed, a manifest is rewritten
// through a new file of this process's own, and a file that must not stay (a
// new file left behind, an orphaned manifest or catalog) is deleted by one
// rule.
//
// The new file's name is the manifest's file name followed by
// ".PPPPPPPP.TTTTTTTTTTTTTTTT.new": the writing process's id and creation time
// in upper-case hexadecimal. So two processes never share one new file, and a
// new file whose process no longer runs is known to be left by a killed run.
#pragma once

#include "UniqueHandle.h"

#include <windows.h>

#include <string>

// Opens the installed manifest at `manifestPath` for reading, sharing reading
// alone. When it cannot be opened (another program holds it without sharing,
// say), error entry 201 names the path and the system's reason, and the
// handle is invalid.
FileHandle OpenInstalledManifest(const std::wstring& manifestPath);

// Writes `size` bytes to this process's new file beside the manifest at
// `manifestPath`, flushed and closed, and puts it in the manifest's place in
// one step: at every moment the installed manifest holds either its old bytes
// or the new ones, and a link in its place is replaced, never written
// through. True when the manifest holds the new bytes; otherwise the failed
// step's error entries are logged, the new file is deleted and the installed
// manifest stays as it was.
bool RewriteThroughNewFile(const std::wstring& manifestPath, const void* bytes, DWORD size);

// Deletes the new files of the manifest at `manifestPath` that runs killed
// before their replace left behind (warning entry 161 for each, error entry
// 163 for one that stays); those another running process may be writing are
// left to it. False when one of them could not be deleted.
bool DeleteLeftoverNewFiles(const std::wstring& manifestPath);

// Logs, as warning entry 162 each, the new files that DeleteLeftoverNewFiles
// would delete, and deletes none. True when there is one.
bool ReportLeftoverNewFiles(const std::wstring& manifestPath);

enum class StrayFileDeletion {
    Deleted,      // this process deleted it
    AlreadyGone,  // another process deleted it first
    Failed,       // it stays
};

// Deletes a file that must not stay in the store. `error` is the failure's
// Win32 error code when it stays. Logs nothing: each caller has entries of
// its own.
StrayFileDeletion DeleteStrayFile(const std::wstring& path, DWORD& error);
