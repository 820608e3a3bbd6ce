// The file name of a loaded module, read one way for every caller.
#pragma once

#include <windows.h>

// GetModuleFileNameA of `module` (null: the executable) into `path`. Returns
// the name's length; 0, with `path` empty, when the call fails or the name
// does not fit into MAX_PATH characters with its terminating null (such a
// name comes back cut, and on XP without the null). A cut name names another
// file, so it is a failure, never a shorter answer.
DWORD ReadModuleFileName(HMODULE module, char (&path)[MAX_PATH]);
