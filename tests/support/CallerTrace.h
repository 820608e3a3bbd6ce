// A checking helper's caller in the trace of every failure the helper
// reports, so that the failure names the call, and so the case, rather than
// the helper's own line. The helper takes
//     const Caller& caller = Caller::current()
// as its last parameter and begins with `const CallerTrace trace(caller);`.
#pragma once

#include <gtest/gtest.h>

#include <source_location>

using Caller = std::source_location;

class CallerTrace {
public:
    explicit CallerTrace(const Caller& caller)
        : trace_(caller.file_name(), static_cast<int>(caller.line()), "called from here") {}

private:
    ::testing::ScopedTrace trace_;
};
