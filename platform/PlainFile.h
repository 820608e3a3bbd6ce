// Whether an open file is a plain file of its own at the path it was opened
// by, and not reached through a link: what a program that writes or changes
// files for an administrator must know before it touches one.
#pragma once

#include <windows.h>

// True when `file`, opened by `path` with FILE_FLAG_OPEN_REPARSE_POINT, is a
// disk file that is no reparse point (a symbolic link, a mount point) and no
// folder, has no other name (hard link) and is the file that `path` names.
// Windows opens a symbolic link itself and shows it as a reparse point; Wine
// opens a Unix symbolic link's target and shows it as a plain file. Both
// name the file really opened through GetFinalPathNameByHandleW (Vista and
// later, looked up at run time), which must then be `path` as the system
// compares paths. XP has no symbolic links to files: there the other tests
// are enough. Every call asks the system afresh: a file that was plain at
// an earlier open may since have been moved and a link put in its place,
// with the same file index.
bool IsPlainFile(HANDLE file, const char* path);
