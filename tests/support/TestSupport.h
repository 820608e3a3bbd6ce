// Helpers shared by the test programs: files and registry values of the
// Wine prefix the tests run in. (Child processes: StartedProcess.h.)
#pragma once

#include "StartedProcess.h"
#include "TextCase.h"
#include "UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
// Deletes a file or folder tree, clearing read-only attributes first.
void RemovePath(const std::string& path);
// The names FindFirstFileA finds for `pattern` (a folder's path and a file
// name that may hold wildcards), without "." and "..", sorted.
std::vector<std::string> ListFolder(const std::string& pattern);
// Creates a folder and its parents.
void CreateFolders(const std::string& path);
// The system folder (GetSystemDirectoryA), without a trailing backslash.
std::string SystemFolder();
// The Windows folder as the program asks for it, the shell's folder
// CSIDL_WINDOWS (SHGetFolderPathA), without a trailing backslash.
std::string WindowsFolder();
// The short (8.3) form of an existing path; empty when it has none.
std::string ShortPath(const std::string& path);

// The registry key at `path`, opened with `access`; no key when it cannot be.
RegistryKey OpenKey(HKEY root, const std::string& path, REGSAM access);
// Deletes a registry key and everything below it.
void DeleteRegistryTree(HKEY root, const std::string& path);
// Deletes the value `name` ("" for the default value) where it exists; false
// when the key cannot be opened to delete it.
bool DeleteRegistryValue(HKEY root, const std::string& path, const char* name);
void SetRegistryDword(HKEY root, const std::string& path, const char* name, DWORD value);
void SetRegistryString(HKEY root, const std::string& path, const char* name,
                       const std::string& value, DWORD type = REG_SZ);
// True and the DWORD when the value exists as REG_DWORD.
bool GetRegistryDword(HKEY root, const std::string& path, const char* name, DWORD& value);
// The value's text when it exists as REG_SZ or REG_EXPAND_SZ (not expanded);
// otherwise "(none)".
std::string GetRegistryText(HKEY root, const std::string& path, const char* name);
bool RegistryKeyExists(HKEY root, const std::string& path);

// Where the prefix's stand-in browser records the addresses it was asked to
// open (scripts/record-url.sh), as a Windows path.
std::string OpenedUrlsFile();
// What the stand-in's record holds now; empty when it holds nothing.
std::string OpenedUrls();
// The stand-in's record once it holds something: the stand-in writes it from
// a process of its own, after the program that asked may have ended. What
// the record holds after 30 s at most, against a stand-in that never writes.
std::string AwaitOpenedUrls();

// A name no other test and no other run uses, for an event, a log file or a
// folder of one test: `prefix`, the process id, the tick count and a counter.
std::string UniqueName(const std::string& prefix);

// A unique folder under C:\ for one test, removed when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& child) const { return path_ + "\\" + child; }

private:
    std::string path_;
};

// The lines of a text, split at CR LF.
std::vector<std::string> SplitLines(const std::string& text);
// The TAB-separated fields of one line.
std::vector<std::string> SplitFields(const std::string& line);
