// The program's switches, read from the process command line before anything
// else runs: a command line that is refused starts neither the log nor a
// check.
#pragma once

#include <optional>
#include <string>

// What the command line asks of the run. Switches start with '/' or '-' and
// are matched without regard to case: /verify, /quiet, /?.
struct RunOptions {
    bool verify = false;  // check everything, change nothing
    bool quiet = false;   // no message box and no browser, wherever it runs
    bool help = false;    // the usage, and nothing else
    // The first argument the program does not know, as typed (an empty
    // argument, "", among them): the run is refused with the usage.
    std::optional<std::wstring> unknownArgument;

    // The run shows the usage and ends with UsageExitCode.
    bool ShowsUsage() const { return help || unknownArgument.has_value(); }
};

// The exit code of a run that showed the usage, asked for (/?) or refused
// (an argument the program does not know). No check gives it, so a typo in a
// deployment never passes as "all correct". ERROR_INVALID_PARAMETER.
constexpr int UsageExitCode = 87;

// The options of the arguments that follow the program's name on the command
// line, as the entry point receives them (ANSI text). They are split as the
// C run-time splits them: by blanks and tabs outside double quotes, and a
// backslash escapes a double quote.
RunOptions ParseArguments(const char* arguments);
