// Where the program's run-time libraries come from: the system folder, by
// full path, so that a DLL of the same name beside the program or in the
// current folder never runs with the program's rights.
#pragma once

#include <windows.h>

// A function of a system module the process has loaded already
// ("kernel32.dll", "ntdll.dll"), found at run time so that the import table
// keeps to what Windows XP has: null where that Windows lacks it.
FARPROC FindSystemFunction(const char* moduleName, const char* functionName);

// The same for a library the caller holds (LoadSystemLibrary's): null when
// `library` is null or lacks the function.
FARPROC FindSystemFunction(HMODULE library, const char* functionName);

// Loads the library of that file name from the system folder
// (GetSystemDirectoryA) by its full path, as LoadLibraryFromItsFolder does.
// Null, with the last error set, when the folder is not known, the path does
// not fit or the library does not load. The caller releases what it gets.
HMODULE LoadSystemLibrary(const char* fileName);

// Loads the library at `fullPath` (a drive or network path) so that the
// libraries it imports come from its own folder and the system folder only,
// never from the program's folder: LoadLibraryExA with
// LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 where the
// system knows these flags, else with LOAD_WITH_ALTERED_SEARCH_PATH.
HMODULE LoadLibraryFromItsFolder(const char* fullPath);

// The start step of the program, before anything else: takes the current
// folder out of the DLL search of the whole process (SetDllDirectoryA with
// the empty text, where the system has it: XP SP1 and later), then limits
// the search for libraries loaded by name to the system folder
// (SetDefaultDllDirectories with LOAD_LIBRARY_SEARCH_SYSTEM32: Windows 8 and
// later, Vista and 7 with the DLL-search update). Where kernel32 lacks that
// function (XP, 2003, Vista and 7 without the update), it loads once, by full
// path from the system folder, the libraries that system DLLs load by name
// on the program's behalf, so that a later load by name finds them loaded
// and never looks in the program's folder; a name the system lacks is
// skipped. They stay loaded until the process ends.
void RestrictDllSearchToSystemFolder();
