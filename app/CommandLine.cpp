#include "CommandLine.h"

#include "TextConversion.h"

#include <vector>

namespace {

struct Switch {
    const wchar_t* name;  // lower case, without its '/' or '-'
    bool RunOptions::*set;
};

// Every switch the program knows. An argument that the program gives a
// process it starts itself belongs here too, beside the administrator's.
const Switch Switches[] = {
    {L"verify", &RunOptions::verify},
    {L"quiet", &RunOptions::quiet},
    {L"?", &RunOptions::help},
};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

bool SameSwitchName(const std::wstring& argument, const wchar_t* name) {
    size_t at = 1;
    for (; name[at - 1] != L'\0'; ++at)
        if (at >= argument.size() || LowerAscii(argument[at]) != name[at - 1]) return false;
    return at == argument.size();
}

// The arguments of a command line. 2n backslashes before a double
// quote give n backslashes and the quote opens or closes a quoted part;
// 2n+1 give n backslashes and a literal quote; a doubled quote inside a
// quoted part is a literal quote. Other backslashes are themselves.
std::vector<std::wstring> SplitArguments(const wchar_t* at) {
    std::vector<std::wstring> arguments;
    for (;;) {
        while (IsBlank(*at)) ++at;
        if (*at == L'\0') return arguments;
        std::wstring argument;
        bool quoted = false;
        while (*at != L'\0' && (quoted || !IsBlank(*at))) {
            size_t backslashes = 0;
            while (*at == L'\\') {
                ++backslashes;
                ++at;
            }
            if (*at == L'"') {
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                } else if (quoted && at[1] == L'"') {
                    argument += L'"';
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                argument.append(backslashes, L'\\');
                if (*at != L'\0' && (quoted || !IsBlank(*at))) argument += *at++;
            }
        }
        arguments.push_back(argument);
    }
}

}  // namespace

RunOptions ParseArguments(const char* arguments) {
    RunOptions options;
    if (!arguments || *arguments == '\0') return options;
    const std::wstring wide = AnsiToWide(arguments);
    // Text that cannot be read is no argument the program knows.
    if (wide.empty()) options.unknownArgument = std::wstring();
    for (const std::wstring& argument : SplitArguments(wide.c_str())) {
        const Switch* known = nullptr;
        if (argument.size() >= 2 && (argument[0] == L'/' || argument[0] == L'-'))
            for (const Switch& candidate : Switches)
                if (SameSwitchName(argument, candidate.name)) known = &candidate;
        if (known)
            options.*(known->set) = true;
        else if (!options.unknownArgument)
            options.unknownArgument = argument;
    }
    return options;
}
