// How a command line asks for the re-registration alone, read in process
// with a real pipe of the test's own: only the exact argument, followed by
// exactly the value of a pipe handle and a process id, asks for it; the
// argument with anything else is refused, and another argument is not the
// re-registration's. The command line the run builds is read back as it
// was meant.
#include "NamedCases.h"
#include "ReregistrationProtocol.h"
#include "UniqueHandle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RequestCase {
    const char* name;
    // The arguments after the program's name; "P" stands for the value of
    // the test's pipe handle.
    const char* arguments;
    ReregistrationAsk ask;
};

std::ostream& operator<<(std::ostream& out, const RequestCase& c) { return out << c.name; }

const RequestCase RequestCases[] = {
    {"PipeAndParent", "/reregister-msxml4 P 77", ReregistrationAsk::Asked},
    {"LetterCaseAside", "/ReRegister-MSXML4 P 77", ReregistrationAsk::Asked},
    {"MoreAfterThePipeAndParent", "/reregister-msxml4 P 77 5", ReregistrationAsk::Refused},
    {"WordAfterThePipeAndParent", "/reregister-msxml4 P 77 /verify", ReregistrationAsk::Refused},
    {"ParentNotANumber", "/reregister-msxml4 P 7x", ReregistrationAsk::Refused},
    {"LongerArgument", "/reregister-msxml4x P 77", ReregistrationAsk::NotAsked},
    {"ArgumentWithSuffix", "/reregister-msxml4.exe P 77", ReregistrationAsk::NotAsked},
    {"ShorterArgument", "/reregister-msxml P 77", ReregistrationAsk::NotAsked},
    {"AnotherSwitchFirst", "/verify /reregister-msxml4 P 77", ReregistrationAsk::NotAsked},
};

std::string WithPipe(const std::string& arguments, HANDLE pipe) {
    std::string text = arguments;
    const size_t at = text.find('P');
    if (at != std::string::npos)
        text.replace(at, 1, std::to_string(reinterpret_cast<uintptr_t>(pipe)));
    return text;
}

class ReportPipe : public ::testing::Test {
protected:
    void SetUp() override {
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        ASSERT_TRUE(::CreatePipe(&read, &write, nullptr, 0)) << ::GetLastError();
        readEnd_.Reset(read);
        writeEnd_.Reset(write);
    }

    FileHandle readEnd_;
    FileHandle writeEnd_;
};

class ReregistrationRequestRead : public ReportPipe,
                                  public ::testing::WithParamInterface<RequestCase> {};

TEST_P(ReregistrationRequestRead, AsksOnlyForTheExactArgumentWithItsChannel) {
    const RequestCase& c = GetParam();
    const std::string commandLine =
        "\"C:\\some folder\\SxsMender.exe\" " + WithPipe(c.arguments, writeEnd_.Get());
    ReregistrationRequest request;
    EXPECT_EQ(c.ask, ReadReregistrationRequest(commandLine.c_str(), request)) << commandLine;
    if (c.ask == ReregistrationAsk::Asked) {
        EXPECT_EQ(writeEnd_.Get(), request.reportPipe);
        EXPECT_EQ(77u, request.parentId);
    } else {
        EXPECT_EQ(nullptr, request.reportPipe);
    }
}

INSTANTIATE_TEST_SUITE_P(, ReregistrationRequestRead, ::testing::ValuesIn(RequestCases),
                         CaseName());

// What the run puts on the child's command line is what the child reads:
// the pipe first, then the run's own process id.
TEST_F(ReportPipe, ReadsBackTheCommandLineTheRunBuilds) {
    const std::string commandLine =
        ReregistrationCommandLine("C:\\some folder\\SxsMender.exe", writeEnd_.Get(), 4242);
    ReregistrationRequest request;
    ASSERT_EQ(ReregistrationAsk::Asked, ReadReregistrationRequest(commandLine.c_str(), request))
        << commandLine;
    EXPECT_EQ(writeEnd_.Get(), request.reportPipe);
    EXPECT_EQ(4242u, request.parentId);
}

}  // namespace
