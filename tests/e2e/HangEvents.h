// The handshake of the stand-in ending_hangs.dll with a test: its
// DllRegisterServer sets the event "<name>-entered" and then waits for
// "<name>-release", the name coming through the environment variable
// SXS_HANG_EVENTS of the run, which the re-registration process inherits.
#pragma once

#include "StartedProcess.h"
#include "TestSupport.h"
#include "UniqueHandle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

class HangEvents {
public:
    HangEvents()
        : name_(UniqueName("sxs-hang")), entered_(Create("-entered")), release_(Create("-release")) {}

    bool Made() const { return entered_ && release_; }

    // The run that `start` starts, with the events named in its environment
    // alone: the test's own environment is put back at once.
    template <typename Start>
    StartedProcess StartRun(Start start) const {
        if (!::SetEnvironmentVariableA("SXS_HANG_EVENTS", name_.c_str()))
            ADD_FAILURE() << "the events' name could not be handed to the run";
        StartedProcess run = start();
        ::SetEnvironmentVariableA("SXS_HANG_EVENTS", nullptr);
        return run;
    }

    // WAIT_OBJECT_0 once DllRegisterServer waits for the release,
    // WAIT_OBJECT_0 + 1 when the run ended first.
    DWORD AwaitEntered(const StartedProcess& run) const {
        const HANDLE waits[] = {entered_.Get(), run.Handle()};
        return ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    }

    void Release() const { ::SetEvent(release_.Get()); }

private:
    HANDLE Create(const char* suffix) const {
        return ::CreateEventA(nullptr, TRUE, FALSE, (name_ + suffix).c_str());
    }

    const std::string name_;
    const EventHandle entered_;
    const EventHandle release_;
};
