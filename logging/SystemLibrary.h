// Where the program's run-time libraries come from: the system folder, by
// full path, so that a DLL of the same name beside the program or in the
// current folder never runs with the program's rights.
#pragma once

#include <windows.h>

// Loads the library of that file name from the system folder
// (GetSystemDirectoryA) by its full path. Null, with the last error set, when
// the folder is not known, the path does not fit or the library does not
// load. The caller releases what it gets.
HMODULE LoadSystemLibrary(const char* fileName);

// Takes the current folder out of the DLL search order of the whole process
// (SetDllDirectoryA with the empty text), so that libraries which system DLLs
// load by name on the program's behalf never come from there. Systems before
// XP SP1 lack the function; there nothing changes.
void RemoveCurrentFolderFromDllSearch();
