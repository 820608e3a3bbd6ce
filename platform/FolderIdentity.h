// Whether two spellings of a folder name the same folder: a short (8.3)
// name, the long name, a "\\?\" prefix, trailing dots or backslashes and
// letter case all name one folder.
#pragma once

#include <windows.h>

#include <string>

// What a folder is, whatever its spelling: the volume serial number and file
// index of the folder itself, when it can be opened; and its normalised
// path (full, with long names, without a "\\?\" prefix, trailing dots,
// blanks or backslashes), which stands in for a folder that cannot be
// opened.
struct FolderIdentity {
    bool opened = false;
    DWORD volumeSerial = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    std::string normalisedPath;  // empty when the path cannot be made full
};

FolderIdentity IdentifyFolder(const std::string& folder);

// By volume and file index when both folders were opened, else by their
// normalised paths without regard to case.
bool IsSameFolder(const FolderIdentity& left, const FolderIdentity& right);
