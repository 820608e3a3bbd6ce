// What a path's text says by itself, before any file system is asked:
// whether it names its place without the current folder, whether that place
// is on a drive, and the path without its "\\?\" prefix.
#pragma once

#include <string>

// True for a path that names its place by itself: a drive and a backslash
// (or slash) after it ("C:\..."), or a network or device path ("\\...").
// False for a path relative to the current folder ("bin", ".") or to the
// current folder of a drive ("C:bin", "\bin").
bool IsFullPath(const std::string& path);

// True for a drive, a colon and a separator after it ("C:\...", "C:/..."),
// also behind "\\?\". False for every network or device path ("\\host\share",
// "\\?\UNC\...", "\\.\...") and for a relative one.
bool IsDrivePath(const std::string& path);

// The same path without its "\\?\" prefix: "\\?\C:\x" is "C:\x",
// "\\?\UNC\host\share" is "\\host\share"; any other path as it is.
template <typename Char>
std::basic_string<Char> WithoutLongPathPrefix(const std::basic_string<Char>& path);

extern template std::string WithoutLongPathPrefix(const std::string& path);
extern template std::wstring WithoutLongPathPrefix(const std::wstring& path);
