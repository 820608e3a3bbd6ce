// The handlers a run sets for its ends, in process: each one the test finds
// set before is put back afterwards, so the test program's own abort and
// crash handling stay as they were.
#include "RunEnding.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

class RunEndingHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        errorMode_ = _set_error_mode(_REPORT_ERRMODE);
        abortHandler_ = std::signal(SIGABRT, SIG_DFL);
        std::signal(SIGABRT, abortHandler_);
        filter_ = ::SetUnhandledExceptionFilter(nullptr);
        ::SetUnhandledExceptionFilter(filter_);
    }

    void TearDown() override {
        _set_error_mode(errorMode_);
        std::signal(SIGABRT, abortHandler_);
        ::SetUnhandledExceptionFilter(filter_);
    }

private:
    int errorMode_ = 0;
    void (*abortHandler_)(int) = SIG_DFL;
    LPTOP_LEVEL_EXCEPTION_FILTER filter_ = nullptr;
};

// abort's "abnormal program termination" goes to the standard error stream,
// which a GUI program does not have: no message box waits for a user who
// may not be there. Wine shows no box either way, so the setting is read.
TEST_F(RunEndingHandlers, RunTimeMessagesGoToStandardErrorInsteadOfAMessageBox) {
    _set_error_mode(_OUT_TO_MSGBOX);
    SetRunEndingHandlers();
    EXPECT_EQ(_OUT_TO_STDERR, _set_error_mode(_REPORT_ERRMODE));
}

}  // namespace
