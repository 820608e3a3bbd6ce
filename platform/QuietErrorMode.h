// The process's error mode for the span of one step.
#pragma once

#include <windows.h>

// While it lives, no system window can hold an unattended run: neither the
// critical-error box (a DLL's missing import on XP, a drive without its
// disk) nor the error-report window of a crash ("... has stopped working").
// The mode before it is put back when it ends: the error mode is inherited
// by the processes the program starts later (the browser of the support
// article), which get the user's own.
class QuietErrorMode {
public:
    QuietErrorMode() : previous_(::SetErrorMode(Quiet)) { ::SetErrorMode(previous_ | Quiet); }
    ~QuietErrorMode() { ::SetErrorMode(previous_); }
    QuietErrorMode(const QuietErrorMode&) = delete;
    QuietErrorMode& operator=(const QuietErrorMode&) = delete;

private:
    static constexpr UINT Quiet = SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX;
    UINT previous_;
};
