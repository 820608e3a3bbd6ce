// Where the registration check looks for msxml4.dll when neither its
// registered path nor the system folder has it.
#pragma once

#include <string>
#include <vector>

// The Windows folder, then each folder that PATH names, in that order, as
// full paths without trailing backslashes. Relative entries (".", "bin") are
// left out, and so are the program's own folder and the current folder
// wherever they appear: anyone who can write a file there could otherwise
// have it run with the program's rights.
std::vector<std::string> GetLibrarySearchFolders();
