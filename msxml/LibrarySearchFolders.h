// Where the registration check looks for msxml4.dll when neither its
// registered path nor the system folder has it.
#pragma once

#include <string>
#include <vector>

// The Windows folder, then each folder that the machine's Path names (the
// value of the machine's Environment key, never the process's PATH, which
// holds the user's own part), in that order, as full paths without trailing
// backslashes. Only folders on a drive count: relative entries, network
// paths ("\\host\share", "\\?\UNC\...") and entries naming a variable the
// machine lacks are left out, and so are the program's own folder and the
// current folder under whatever spelling they appear (compared by what the
// folders are, not by their names): anyone who can write a file there could
// otherwise have it run with the program's rights. Empty when either of
// these two folders cannot be named.
std::vector<std::string> GetLibrarySearchFolders();
