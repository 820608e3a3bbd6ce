// Test side of the configuration cases: the logging root switched on for the
// whole program (and put back as it was found), a scratch folder per test
// with copies of the test client under the names a case needs, the client's
// report, and the per-executable keys of those names, deleted before and
// after every test.
#pragma once

#include "CallerTrace.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

extern const char* const LoggingRootPath;  // Software\Quorvant\Logging

// "Software\Quorvant\Logging\" and the lower-case executable file name.
std::string ExecutableKey(const std::string& exeName);

struct RegistryValue {
    DWORD type = REG_NONE;
    std::string data;
};
// Every value of a key below HKEY_LOCAL_MACHINE by name; empty when the key
// does not exist.
std::map<std::string, RegistryValue> ReadValues(const std::string& path);
void SetValue(const std::string& path, const char* name, DWORD type, const std::string& data);
// Creates a key below HKEY_LOCAL_MACHINE (with its parents); whether it exists.
bool CreateKey(const std::string& path);
std::string DwordData(DWORD value);
std::string TextData(const std::string& text);  // with its terminator

// The keys that gain a value of one name between the watch's making and a
// call of Gained(): HKEY_LOCAL_MACHINE itself (where an empty key path
// leads) and every key at or below the logging root. Each is named by its
// path below HKEY_LOCAL_MACHINE ("" for HKEY_LOCAL_MACHINE itself), sorted.
class ValueWatch {
public:
    explicit ValueWatch(const std::string& valueName);
    std::vector<std::string> Gained() const;

private:
    std::set<std::string> Holding() const;

    std::string valueName_;
    std::set<std::string> before_;
};

// What the client reported: "field=value" lines.
struct ClientReport {
    int exitCode = -1;
    std::map<std::string, std::string> fields;

    bool Has(const std::string& field) const { return fields.count(field) != 0; }
    std::string operator[](const std::string& field) const;
};

// A client started without waiting (for the cases that need two processes),
// run with "--hold `holdName`".
class RunningClient {
public:
    RunningClient(const std::string& commandLine, const std::string& holdName);
    ~RunningClient();  // lets it end
    bool Ready(DWORD timeoutMs);  // it has initialised and holds
    int Finish();                 // lets it end; its exit code
private:
    FileHandle ready_;
    FileHandle go_;
    StartedProcess process_;
};

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the client (or the DLL) into the scratch folder; its full path.
    std::string Client(const std::string& fileName);
    std::string Dll(const std::string& fileName);

    // Runs `exePath` with the report path and `arguments`; reads the report.
    ClientReport Run(const std::string& exePath, const std::vector<std::string>& arguments = {},
                     const char* currentDirectory = nullptr);
    std::string CommandLine(const std::string& exePath, const std::string& reportPath,
                            const std::vector<std::string>& arguments);

    // The lines of the file (CR LF separated), empty when it does not exist.
    std::vector<std::string> FileLines(const std::string& path);

    std::unique_ptr<ScratchFolder> scratch_;
};

// Sets or removes the root "Enabled" for one test; the program's environment
// restores it at the end.
void SetRootEnabled(DWORD type, const std::string& data);
void RemoveRootEnabled();

// The executable names whose per-executable keys the tests may create.
extern const char* const ClientNames[];

// Expects the default log header: an empty line, "Logging started: " and the
// time, an empty line, then `columnLine`; `lines` may go on with entries.
void ExpectHeader(const std::vector<std::string>& lines, const std::string& columnLine,
                  const Caller& caller = Caller::current());
