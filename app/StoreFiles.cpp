#include "StoreFiles.h"

#include "FileOperations.h"
#include "RepairLog.h"
#include "RepairSystemCalls.h"
#include "RunEntries.h"
#include "SystemLibrary.h"
#include "TextConversion.h"
#include "WindowsVersion.h"

#include <cstdint>
#include <vector>

namespace {

// --- The new file's name and the process that writes it. ---

const wchar_t* const Ending = L".new";
constexpr size_t IdDigits = 8;
constexpr size_t TimeDigits = 16;

struct WritingProcess {
    DWORD processId;
    uint64_t creationTime;  // FILETIME units
};

bool GetCreationTime(HANDLE process, uint64_t& time) {
    FILETIME creation = {}, exit, kernel, user;
    time = 0;
    if (!::GetProcessTimes(process, &creation, &exit, &kernel, &user)) return false;
    time = (static_cast<uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
    return true;
}

void AppendHex(std::wstring& text, uint64_t value, size_t digits) {
    for (size_t digit = digits; digit-- > 0;)
        text += L"0123456789ABCDEF"[(value >> (4 * digit)) & 0xF];
}

bool ParseHex(const std::wstring& text, size_t at, size_t digits, uint64_t& value) {
    value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        wchar_t c = text[i];
        unsigned digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return false;
        value = (value << 4) | digit;
    }
    return true;
}

// This process's new file for the manifest at `manifestPath`.
std::wstring NewFilePath(const std::wstring& manifestPath) {
    static const uint64_t creationTime = [] {
        uint64_t time;
        GetCreationTime(::GetCurrentProcess(), time);
        return time;
    }();
    std::wstring path = manifestPath + L".";
    AppendHex(path, ::GetCurrentProcessId(), IdDigits);
    path += L".";
    AppendHex(path, creationTime, TimeDigits);
    return path + Ending;
}

// The writer named by `fileName`, which is `manifestName` and the suffix.
bool ParseNewFileName(const std::wstring& fileName, const std::wstring& manifestName,
                      WritingProcess& writer) {
    const size_t idAt = manifestName.size() + 1;
    const size_t timeAt = idAt + IdDigits + 1;
    const size_t endingAt = timeAt + TimeDigits;
    const std::wstring ending = Ending;
    uint64_t id = 0;
    if (fileName.size() != endingAt + ending.size() ||
        fileName.compare(0, manifestName.size(), manifestName) != 0 ||
        fileName[idAt - 1] != L'.' || fileName[timeAt - 1] != L'.' ||
        fileName.compare(endingAt, ending.size(), ending) != 0 ||
        !ParseHex(fileName, idAt, IdDigits, id) ||
        !ParseHex(fileName, timeAt, TimeDigits, writer.creationTime))
        return false;
    writer.processId = static_cast<DWORD>(id);
    return true;
}

// The right to ask a process whether it still runs and when it started.
// Vista and later have a limited one that every process, a service's
// (SYSTEM) included, grants an administrator; XP knows only the full one.
DWORD ProcessQueryAccess() {
    const DWORD QueryLimitedInformation = 0x1000;  // PROCESS_QUERY_LIMITED_INFORMATION
    const bool vistaOrLater = IsWindowsVersionOrLater(6, 0);
    return (vistaOrLater ? QueryLimitedInformation : PROCESS_QUERY_INFORMATION) | SYNCHRONIZE;
}

// True while the writer may still run: another process with this id and
// creation time runs, or a process of this id exists that does not let this
// one ask (a service's run, a protected process): only "no such process"
// (ERROR_INVALID_PARAMETER), an ended process or another creation time ends
// the writer. A process id alone is not enough: Windows gives the id of an
// ended process to new ones.
bool MayBeRunningOtherProcess(const WritingProcess& writer) {
    if (writer.processId == ::GetCurrentProcessId()) return false;
    ProcessHandle process(GetRepairSystemCalls().openProcess(ProcessQueryAccess(), FALSE,
                                                             writer.processId));
    if (!process) return ::GetLastError() != ERROR_INVALID_PARAMETER;
    const DWORD wait = ::WaitForSingleObject(process.Get(), 0);
    if (wait == WAIT_OBJECT_0) return false;  // ended, its handle still held somewhere
    if (wait != WAIT_TIMEOUT) return true;
    uint64_t creationTime;
    return !GetCreationTime(process.Get(), creationTime) || creationTime == writer.creationTime;
}

// The new files for the manifest at `manifestPath` that no other running
// process can be writing: those of processes that have ended, and this
// process's own (it writes one only between this search and the replace).
std::vector<std::wstring> LeftoverNewFiles(const std::wstring& manifestPath) {
    const size_t nameAt = manifestPath.rfind(L'\\') + 1;  // 0 when there is no folder
    const std::wstring folder = manifestPath.substr(0, nameAt);
    const std::wstring manifestName = manifestPath.substr(nameAt);
    std::vector<std::wstring> leftovers;
    for (const std::wstring& name : FindFileNames(manifestPath + L".*" + Ending)) {
        WritingProcess writer;
        if (ParseNewFileName(name, manifestName, writer) && !MayBeRunningOtherProcess(writer))
            leftovers.push_back(folder + name);
    }
    return leftovers;
}

// --- Retries while another process has the file open. ---

// Another process holding the file open fails a create, replace or delete
// with one of these until it lets go; a file that another process is
// deleting fails a delete with ERROR_ACCESS_DENIED.
bool IsSharingFailure(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

constexpr int SharedFileAttempts = 10;
constexpr DWORD SharedFileRetryDelayMs = 100;

// Calls `attempt` until it succeeds, fails otherwise than by sharing, or has
// failed SharedFileAttempts times. `error` is the last failure's error code.
template <typename Attempt>
bool RetryWhileShared(Attempt attempt, DWORD& error) {
    for (int attempts = 1;; ++attempts) {
        if (attempt()) return true;
        error = ::GetLastError();
        if (attempts == SharedFileAttempts || !IsSharingFailure(error)) return false;
        ::Sleep(SharedFileRetryDelayMs);
    }
}

// --- Files that must go. ---

// True when the call that just failed met a file whose deletion another
// process has begun: Windows refuses every open of such a file with
// ERROR_ACCESS_DENIED (STATUS_DELETE_PENDING) until its last handle is
// closed, and then the file is gone.
bool IsDeletePending() {
    using LastStatusFunction = LONG(WINAPI*)();
    static const auto lastStatus = reinterpret_cast<LastStatusFunction>(
        FindSystemFunction("ntdll.dll", "RtlGetLastNtStatus"));
    const LONG DeletePending = static_cast<LONG>(0xC0000056);  // STATUS_DELETE_PENDING
    return ::GetLastError() == ERROR_ACCESS_DENIED && lastStatus && lastStatus() == DeletePending;
}

bool IsGone(const std::wstring& path) {
    if (GetAttributesByPath(path) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// --- The rewrite's steps. ---

// Deletes the new file of a rewrite that failed; entry 270 when it stays.
void DeleteFailedNewFile(const std::wstring& newPath) {
    DWORD error = NO_ERROR;
    if (DeleteStrayFile(newPath, error) == StrayFileDeletion::Failed)
        LogSxsMenderFailure(SxsMenderEntry::NewFileNotDeleted,
                            L"Couldn't delete '%s'. Error 0x%08X: %s", error, newPath);
}

// Writes the bytes whole to the new file at `newPath`, flushed and closed;
// false (with its error entries logged, and the new file deleted) when any
// step fails.
bool WriteNewFile(const std::wstring& newPath, const void* bytes, DWORD size) {
    RepairSystemCalls& calls = GetRepairSystemCalls();
    FileHandle file;
    DWORD error = NO_ERROR;
    if (!RetryWhileShared(
            [&] {
                file = CreateFileByPath(newPath, CREATE_ALWAYS, GENERIC_WRITE, 0,
                                        FILE_ATTRIBUTE_NORMAL, nullptr, nullptr);
                return file.IsValid();
            },
            error)) {
        RepairLogFormat(LogSeverity::Error, RepairCategory, SxsMenderEntry::NewFileNotOpened,
                        L"Couldn't open '%s' for writing!", newPath.c_str());
        LogSxsMenderFailure(SxsMenderEntry::NewFileNotOpenedReason, L"Error 0x%08X: %s", error);
        return false;
    }
    DWORD written = 0;
    const BOOL wrote = calls.writeFile(file.Get(), bytes, size, &written, nullptr);
    bool complete = wrote && written == size;
    if (!complete) {
        error = ::GetLastError();
        RepairLogFormat(LogSeverity::Error, RepairCategory, SxsMenderEntry::WriteShort,
                        L"Attempted to write %d bytes, but only %d were written!",
                        static_cast<int>(size), static_cast<int>(written));
        if (!wrote)
            LogSxsMenderFailure(SxsMenderEntry::WriteFailedReason, L"Error 0x%08X: %s", error);
    } else if (!calls.flushFileBuffers(file.Get())) {
        LogSxsMenderFailure(SxsMenderEntry::FlushFailed, L"Couldn't flush '%s'. Error 0x%08X: %s",
                            ::GetLastError(), newPath);
        complete = false;
    }
    file.Reset();
    if (!complete) DeleteFailedNewFile(newPath);
    return complete;
}

// Replaces the installed manifest, or the link in its place, with the new
// file in one step.
bool PutNewFileInPlace(const std::wstring& newPath, const std::wstring& manifestPath) {
    const std::string from = WideToAnsi(newPath);
    const std::string to = WideToAnsi(manifestPath);
    DWORD error = NO_ERROR;
    if (RetryWhileShared(
            [&] {
                return GetRepairSystemCalls().moveFileEx(
                           from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
            },
            error))
        return true;
    LogSxsMenderFailure(SxsMenderEntry::ReplaceFailed,
                        L"Couldn't replace '%s' with '%s'. Error 0x%08X: %s", error, manifestPath,
                        newPath);
    return false;
}

}  // namespace

FileHandle OpenInstalledManifest(const std::wstring& manifestPath) {
    FileHandle file = CreateFileByPath(manifestPath, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ,
                                       0, nullptr, nullptr);
    if (!file.IsValid())
        LogSxsMenderFailure(SxsMenderEntry::ManifestNotOpenedForReading,
                            L"Couldn't open '%s' for reading. Error 0x%08X: %s", ::GetLastError(),
                            manifestPath);
    return file;
}

bool RewriteThroughNewFile(const std::wstring& manifestPath, const void* bytes, DWORD size) {
    // Windows replaces no read-only file. The attributes belong to the file
    // a name reaches: where the manifest's place is a link (or another
    // reparse point), they stay, and the replace removes the link itself.
    if (IsPlainFileByPath(manifestPath)) SetAttributesByPath(manifestPath, FILE_ATTRIBUTE_NORMAL);
    const std::wstring newPath = NewFilePath(manifestPath);
    if (!WriteNewFile(newPath, bytes, size)) return false;
    if (PutNewFileInPlace(newPath, manifestPath)) return true;
    DeleteFailedNewFile(newPath);
    return false;
}

bool DeleteLeftoverNewFiles(const std::wstring& manifestPath) {
    bool allDeleted = true;
    for (const std::wstring& leftover : LeftoverNewFiles(manifestPath)) {
        RepairLogFormat(LogSeverity::Warning, RepairCategory,
                        SxsMenderEntry::DeletingLeftoverNewFile,
                        L"Deleting '%s', left behind by an earlier run.", leftover.c_str());
        DWORD error = NO_ERROR;
        if (DeleteStrayFile(leftover, error) == StrayFileDeletion::Failed) {
            LogSxsMenderFailure(SxsMenderEntry::LeftoverNewFileNotDeleted,
                                L"Couldn't delete '%s'. Error 0x%08X: %s", error, leftover);
            allDeleted = false;
        }
    }
    return allDeleted;
}

bool ReportLeftoverNewFiles(const std::wstring& manifestPath) {
    const std::vector<std::wstring> leftovers = LeftoverNewFiles(manifestPath);
    for (const std::wstring& leftover : leftovers)
        RepairLogFormat(LogSeverity::Warning, RepairCategory,
                        SxsMenderEntry::LeftoverNewFileWouldBeDeleted,
                        L"Would delete '%s', left behind by an earlier run; /verify changes nothing.",
                        leftover.c_str());
    return !leftovers.empty();
}

StrayFileDeletion DeleteStrayFile(const std::wstring& path, DWORD& error) {
    // DeleteFile refuses a read-only file. Only that bit goes, and only from
    // a file of its own: through a link it would reach another file.
    const DWORD attributes = GetAttributesByPath(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        IsPlainFileByPath(path)) {
        const DWORD writable = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        SetAttributesByPath(path, writable ? writable : FILE_ATTRIBUTE_NORMAL);
    }
    bool pending = false;
    if (RetryWhileShared(
            [&] {
                if (DeleteFileByPath(path)) return true;
                pending = IsDeletePending();
                return false;
            },
            error))
        return StrayFileDeletion::Deleted;
    // Gone meanwhile, or going: another process deleted it, whatever the
    // last attempt's error was.
    if (pending || IsGone(path)) return StrayFileDeletion::AlreadyGone;
    return StrayFileDeletion::Failed;
}
