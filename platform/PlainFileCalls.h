// The two newer system functions of the plain-file check, found at run time:
// ntdll's NtQueryInformationFile (the file's facts without the volume query
// that GetFileInformationByHandle always makes) and GetFinalPathNameByHandleW
// (Vista and later). Tests replace one to stand for a system without it, and
// restore them; the program never changes them.
#pragma once

#include "SystemLibrary.h"

#include <windows.h>

// The I/O status block and the two information classes the check asks for,
// in the layout of ntdll's interface.
struct FileIoStatus {
    union {
        LONG status;
        void* pointer;
    };
    ULONG_PTR information;
};

constexpr ULONG FileStandardInformationClass = 5;
constexpr ULONG FileAttributeTagInformationClass = 35;

struct FileStandardInformation {
    LARGE_INTEGER allocationSize;
    LARGE_INTEGER endOfFile;
    ULONG numberOfLinks;
    BOOLEAN deletePending;
    BOOLEAN directory;
};

struct FileAttributeTagInformation {
    ULONG fileAttributes;
    ULONG reparseTag;
};

using QueryInformationFileFunction = LONG(WINAPI*)(HANDLE file, FileIoStatus* status,
                                                   void* information, ULONG length,
                                                   ULONG informationClass);
using FinalPathNameFunction = DWORD(WINAPI*)(HANDLE file, LPWSTR path, DWORD size, DWORD flags);

struct PlainFileCalls {
    QueryInformationFileFunction queryInformationFile =
        reinterpret_cast<QueryInformationFileFunction>(
            FindSystemFunction("ntdll.dll", "NtQueryInformationFile"));
    FinalPathNameFunction finalPathName = reinterpret_cast<FinalPathNameFunction>(
        FindSystemFunction("kernel32.dll", "GetFinalPathNameByHandleW"));
};

PlainFileCalls& GetPlainFileCalls();
