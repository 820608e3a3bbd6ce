#include "ConfigRun.h"

#include "KeyAccess.h"
#include "RegistrySystemCalls.h"
#include "LogState.h"
#include "LogSystemCalls.h"
#include "Logging.h"
#include "MutexProbe.h"
#include "Registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t bar = list.find('|', start);
        items.push_back(list.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return items;
}

unsigned long Hex(const std::string& text, size_t at, size_t digits) {
    return std::strtoul(text.substr(at, digits).c_str(), nullptr, 16);
}

std::string DecodeAnsi(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 2, "\\x") == 0 && at + 4 <= text.size()) {
            out += static_cast<char>(Hex(text, at + 2, 2));
            at += 3;
        } else {
            out += text[at];
        }
    }
    return out;
}

std::wstring DecodeWide(const std::string& text) {
    std::wstring out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text.compare(at, 2, "\\u") == 0 && at + 6 <= text.size()) {
            out += static_cast<wchar_t>(Hex(text, at + 2, 4));
            at += 5;
        } else {
            out += static_cast<wchar_t>(static_cast<unsigned char>(text[at]));
        }
    }
    return out;
}

class Report {
public:
    void Add(const std::string& name, const std::string& value) {
        text_ += name + "=" + value + "\r\n";
    }
    void Add(const std::string& name, long long value) { Add(name, std::to_string(value)); }
    bool Save(const char* path) const {
        HANDLE file = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        BOOL ok = ::WriteFile(file, text_.data(), static_cast<DWORD>(text_.size()), &written,
                              nullptr);
        ::CloseHandle(file);
        return ok && written == text_.size();
    }

private:
    std::string text_;
};

void LookUpCategories(Report& report, const char* prefix, const std::string& list) {
    for (const std::string& item : SplitList(list)) {
        if (item.size() < 2 || item[1] != ':') continue;
        bool enabled = item[0] == 'w' ? IsCategoryEnabled(DecodeWide(item.substr(2)).c_str())
                                      : IsCategoryEnabled(DecodeAnsi(item.substr(2)).c_str());
        report.Add(std::string(prefix) + item, enabled ? 1 : 0);
    }
}

std::string Text(const char* text) { return text ? text : ""; }

bool InsideBuffer(const char* pointer, const char* buffer) {
    return pointer >= buffer && pointer < buffer + MAX_PATH;
}

void DescribeSettings(Report& report) {
    const LogSettings& settings = g_logSettings;
    report.Add("initialized", settings.initialized ? 1 : 0);
    report.Add("severityMask", settings.severityMask);
    report.Add("traceRelease", settings.traceRelease ? 1 : 0);
    report.Add("defaultCategoryEnabled", settings.defaultCategoryEnabled ? 1 : 0);
    report.Add("categoriesInRegistry", settings.categoriesInRegistry ? 1 : 0);
    report.Add("processPath", settings.processPath);
    report.Add("processName", Text(settings.processName));
    report.Add("modulePath", settings.modulePath);
    report.Add("moduleName", Text(settings.moduleName));
    report.Add("logFilePath", settings.logFilePath);
    report.Add("logFileName", Text(settings.logFileName));
    report.Add("namesInsidePaths", InsideBuffer(settings.processName, settings.processPath) &&
                                           InsideBuffer(settings.moduleName, settings.modulePath) &&
                                           InsideBuffer(settings.logFileName, settings.logFilePath)
                                       ? 1
                                       : 0);
    report.Add("columnCount", settings.columnCount);
    std::string columns;
    for (int32_t at = 0; at < settings.columnCount && at < LogColumnCount; ++at) {
        if (at > 0) columns += ",";
        for (const wchar_t* c = LogSettings::columnNames[static_cast<int>(settings.columns[at])];
             *c; ++c)
            columns += static_cast<char>(*c);
    }
    report.Add("columns", columns);
    const LogState& state = g_logState;
    report.Add("mutex", state.mutex ? 1 : 0);
    // What another thread finds: "free" once InitLogging has let go of it.
    if (state.mutex) report.Add("mutexProbe", MutexProbeName(ProbeMutex(state.mutex.Get())));
    report.Add("psapiLoaded", ::GetModuleHandleA("psapi.dll") ? 1 : 0);
}

// Every REG_DWORD value of the key below HKEY_LOCAL_MACHINE turned into its
// opposite, 0 into 1 and anything else into 0; other values stay as they are.
void FlipValues(const std::string& path) {
    RegistryKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, path.c_str(), KEY_READ | KEY_SET_VALUE);
    if (!key) return;
    for (const std::string& name : EnumerateValueNames(key.Get())) {
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof(value);
        if (!ReadRegistryValue(key.Get(), name.c_str(), &type, &value, &size) ||
            type != REG_DWORD || size != sizeof(value))
            continue;
        WriteRegistryFlag(key.Get(), name.c_str(), value == 0);
    }
}

// The psapi.dll references of the process let go of once: whether that
// unloads it (one reference held) is reported, and the reference taken again
// for the log's handle to let go of at the end.
void ProbePsapi(Report& report) {
    HMODULE psapi = ::GetModuleHandleA("psapi.dll");
    if (!psapi) return;
    ::FreeLibrary(psapi);
    const bool loaded = ::GetModuleHandleA("psapi.dll") != nullptr;
    report.Add("psapiAfterOneRelease", loaded ? 1 : 0);
    if (!loaded) ::LoadLibraryA("psapi.dll");
}

// What another thread of this process found of the log mutex at the first
// open of a log file; empty until then.
std::string g_mutexAtFirstOpen;

// CreateFileA, but the first call first probes the mutex named after the
// file being opened: "Quorvant Log File " and its lower-case file name.
HANDLE WINAPI ProbeMutexAtFirstOpen(LPCSTR path, DWORD access, DWORD share,
                                    LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                    DWORD flags, HANDLE templateFile) {
    if (g_mutexAtFirstOpen.empty()) {
        const char* slash = std::strrchr(path, '\\');
        std::string name = slash ? slash + 1 : path;
        ::CharLowerBuffA(&name[0], static_cast<DWORD>(name.size()));
        const std::string mutexName = "Quorvant Log File " + name;
        HANDLE mutex = ::OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, mutexName.c_str());
        g_mutexAtFirstOpen = MutexProbeName(ProbeMutex(mutex));  // "failed" without one
        if (mutex) ::CloseHandle(mutex);
    }
    return ::CreateFileA(path, access, share, security, disposition, flags, templateFile);
}

void Hold(const std::string& name) {
    HANDLE ready = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, (name + "-ready").c_str());
    HANDLE go = ::OpenEventA(SYNCHRONIZE, FALSE, (name + "-go").c_str());
    if (ready) ::SetEvent(ready);
    if (go) ::WaitForSingleObject(go, 60000);
    if (ready) ::CloseHandle(ready);
    if (go) ::CloseHandle(go);
}

}  // namespace

int RunConfigClient(HMODULE module, int argc, char** argv) {
    if (argc < 1) return 2;
    const char* reportPath = argv[0];
    bool initTwice = false;
    int initAgain = 0;
    bool probePsapi = false;
    std::string before, flip, categories, log, hold;
    for (int at = 1; at < argc; ++at) {
        std::string option = argv[at];
        std::string value = at + 1 < argc ? argv[at + 1] : "";
        if (option == "--deny-key-creation") {
            GetRegistrySystemCalls().regCreateKeyEx = CreateKeyWithoutTheRight;
        } else if (option == "--null-module") {
            module = nullptr;
        } else if (option == "--init-twice") {
            initTwice = true;
        } else if (option == "--init-again") {
            initAgain = std::atoi(value.c_str()), ++at;
        } else if (option == "--probe-psapi") {
            probePsapi = true;
        } else if (option == "--before") {
            before = value, ++at;
        } else if (option == "--flip-values") {
            flip = value, ++at;
        } else if (option == "--categories") {
            categories = value, ++at;
        } else if (option == "--log") {
            log = value, ++at;
        } else if (option == "--hold") {
            hold = value, ++at;
        } else if (option == "--probe-first-open") {
            GetLogSystemCalls().createFile = ProbeMutexAtFirstOpen;
        } else {
            return 2;
        }
    }

    Report report;
    if (!before.empty()) LookUpCategories(report, "before:", before);
    report.Add("result", InitLogging(module) ? 1 : 0);
    if (!g_mutexAtFirstOpen.empty()) report.Add("mutexAtFirstOpen", g_mutexAtFirstOpen);
    if (initTwice) report.Add("second", InitLogging(module) ? 1 : 0);
    if (initAgain > 0) {
        std::string results;
        for (int call = 0; call < initAgain; ++call)
            results += InitLogging(module) ? "1" : "0";
        report.Add("again", results);
    }
    if (!flip.empty()) FlipValues(flip);
    DescribeSettings(report);
    if (!categories.empty()) LookUpCategories(report, "category:", categories);
    if (!log.empty()) {
        for (const std::string& item : SplitList(log)) {
            std::wstring category = DecodeWide(item);
            std::wstring text = L"entry from " + category;
            LogMessage(LogSeverity::Info, category.c_str(), ".\\ConfigRun", 200, text.c_str());
        }
    }
    if (!hold.empty()) Hold(hold);
    if (probePsapi) ProbePsapi(report);
    ShutdownLogging();
    return report.Save(reportPath) ? 0 : 3;
}
