// Child processes of the tests, started one way for all: a command line, in
// a current folder and on a desktop of the test's choosing, running at once
// or suspended until the test resumes it, and ended when the object goes, so
// that a test that stops early leaves none running; or run to their end
// with the test as their debugger.
#pragma once

#include "UniqueHandle.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

struct StartOptions {
    const char* folder = nullptr;   // current folder; the test program's own when null
    const char* desktop = nullptr;  // "station\desktop"; the test program's own when null
    bool suspended = false;         // its first thread waits for Resume()
    bool debugged = false;          // this process is its debugger (DEBUG_ONLY_THIS_PROCESS)
    // When given: its standard output and error, an inheritable handle or
    // null for none, and no standard input. When not: the system's choice,
    // as for any program started.
    std::optional<HANDLE> output;
};

class StartedProcess {
public:
    StartedProcess() = default;  // no process
    explicit StartedProcess(const std::string& commandLine, const StartOptions& options = {});
    // Kills the process when it still runs and waits until it has gone.
    ~StartedProcess();
    StartedProcess(StartedProcess&& other) noexcept;
    StartedProcess& operator=(StartedProcess&& other) noexcept;

    // Whether it was started. (Wine starts a host program, /bin/sh say,
    // without giving a handle to wait for: that one counts as started, and
    // the test must see its end some other way.)
    explicit operator bool() const { return started_; }
    HANDLE Handle() const { return process_.Get(); }
    DWORD Id() const { return id_; }

    void Resume() const;
    // Whether it has ended, waiting at most `waitMs` for it.
    bool HasExited(DWORD waitMs = 0) const;
    // Waits for its end and gives its exit code; -1 when it was never started
    // or did not end within `timeoutMs` (it is then killed).
    int Wait(DWORD timeoutMs = 120000) const;
    // The exit code of a process that has ended.
    int ExitCode() const;
    // Ends it at once with `exitCode` and waits until it has gone.
    void Kill(UINT exitCode = 9999) const;

private:
    ProcessHandle process_;
    ThreadHandle thread_;
    DWORD id_ = 0;
    bool started_ = false;
};

// Runs a command line to its end, in `currentDirectory` (the test program's
// own when null): its exit code, or -1 when it could not be started or did
// not end within `timeoutMs` (it is then killed).
int RunProcess(const std::string& commandLine, DWORD timeoutMs = 120000,
               const char* currentDirectory = nullptr);

// Runs a command line with this process as its debugger, in
// `currentDirectory` (the test program's own when null), and collects every
// text it sends with OutputDebugStringA. Returns the exit code, or -1.
int RunUnderDebugger(const std::string& commandLine, std::vector<std::string>& debugTexts,
                     const char* currentDirectory = nullptr);
