#include "ConfigCase.h"

#include "RegistrySnapshot.h"
#include "UniqueHandle.h"

#include <sstream>

const char* const LoggingRootPath = "Software\\Quorvant\\Logging";

const char* const ClientNames[] = {"cfgclient.exe", "cfgother.exe",   "cfg mixed.exe",
                                   "cfg\xE9.exe",   "cfgclient.ex",   "cfgclient",
                                   "cfgclient.exee", nullptr};

namespace {

// The logging root as this program found it, with everything below it, and
// Software\Quorvant when it did not exist: put back when the program ends.
class LoggingRootEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        root_.reset(new RegistrySnapshot(HKEY_LOCAL_MACHINE, LoggingRootPath));
    }
    void TearDown() override { root_.reset(); }

private:
    std::unique_ptr<RegistrySnapshot> root_;
};

::testing::Environment* const g_rootEnvironment =
    ::testing::AddGlobalTestEnvironment(new LoggingRootEnvironment);

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

void DeleteClientKeys() {
    for (const char* const* name = ClientNames; *name; ++name)
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, ExecutableKey(*name));
}

bool HasValue(HKEY key, const std::string& valueName) {
    return ::RegQueryValueExA(key, valueName.c_str(), nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

// Adds `path` to `keys` when the key holds the value, and so on for every key
// below it.
void CollectHolding(const std::string& path, const std::string& valueName,
                    std::set<std::string>& keys) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    RegistryKey owner(key);
    if (HasValue(key, valueName)) keys.insert(path);
    for (DWORD index = 0;; ++index) {
        char child[256];
        DWORD size = sizeof(child);
        if (::RegEnumKeyExA(key, index, child, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        CollectHolding(path + "\\" + std::string(child, size), valueName, keys);
    }
}

}  // namespace

std::string ExecutableKey(const std::string& exeName) {
    return std::string(LoggingRootPath) + "\\" + exeName;
}

std::map<std::string, RegistryValue> ReadValues(const std::string& path) {
    std::map<std::string, RegistryValue> values;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    RegistryKey owner(key);
    for (DWORD index = 0;; ++index) {
        char name[1024];
        DWORD nameSize = sizeof(name);
        DWORD type = 0;
        std::string data(65536, '\0');
        DWORD dataSize = static_cast<DWORD>(data.size());
        if (::RegEnumValueA(key, index, name, &nameSize, nullptr, &type,
                            reinterpret_cast<BYTE*>(&data[0]), &dataSize) != ERROR_SUCCESS)
            break;
        data.resize(dataSize);
        values[std::string(name, nameSize)] = RegistryValue{type, data};
    }
    return values;
}

void SetValue(const std::string& path, const char* name, DWORD type, const std::string& data) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                               KEY_ALL_ACCESS, nullptr, &key, nullptr))
        << path;
    RegistryKey owner(key);
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                               static_cast<DWORD>(data.size())))
        << path << " " << name;
}

bool CreateKey(const std::string& path) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

std::string DwordData(DWORD value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

std::string TextData(const std::string& text) { return text + '\0'; }

void SetRootEnabled(DWORD type, const std::string& data) {
    SetValue(LoggingRootPath, "Enabled", type, data);
}

void RemoveRootEnabled() { DeleteRegistryValue(HKEY_LOCAL_MACHINE, LoggingRootPath, "Enabled"); }

ValueWatch::ValueWatch(const std::string& valueName)
    : valueName_(valueName), before_(Holding()) {}

std::set<std::string> ValueWatch::Holding() const {
    std::set<std::string> keys;
    if (HasValue(HKEY_LOCAL_MACHINE, valueName_)) keys.insert("");
    CollectHolding(LoggingRootPath, valueName_, keys);
    return keys;
}

std::vector<std::string> ValueWatch::Gained() const {
    std::vector<std::string> gained;
    for (const std::string& key : Holding())
        if (!before_.count(key)) gained.push_back(key);
    return gained;
}

std::string ClientReport::operator[](const std::string& field) const {
    auto found = fields.find(field);
    return found == fields.end() ? "<missing " + field + ">" : found->second;
}

RunningClient::RunningClient(const std::string& commandLine, const std::string& holdName)
    : ready_(::CreateEventA(nullptr, TRUE, FALSE, (holdName + "-ready").c_str())),
      go_(::CreateEventA(nullptr, TRUE, FALSE, (holdName + "-go").c_str())),
      process_(commandLine) {}

RunningClient::~RunningClient() { Finish(); }

bool RunningClient::Ready(DWORD timeoutMs) {
    if (!process_) return false;
    HANDLE waits[] = {ready_.Get(), process_.Handle()};
    return ::WaitForMultipleObjects(2, waits, FALSE, timeoutMs) == WAIT_OBJECT_0;
}

int RunningClient::Finish() {
    ::SetEvent(go_.Get());
    return process_.Wait(60000);
}

void ConfigTest::SetUp() {
    DeleteClientKeys();
    SetRootEnabled(REG_DWORD, DwordData(1));
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    for (char& c : name)
        if (c == '/') c = '-';
    scratch_.reset(new ScratchFolder("logconfig-" + name));
}

void ConfigTest::TearDown() {
    DeleteClientKeys();
    scratch_.reset();
}

std::string ConfigTest::Client(const std::string& fileName) {
    std::string target = *scratch_ / fileName;
    std::string source = std::string(SXS_TEST_BIN) + "\\logconfig\\logconfig_client.exe";
    EXPECT_TRUE(::CopyFileA(source.c_str(), target.c_str(), FALSE)) << source;
    return target;
}

std::string ConfigTest::Dll(const std::string& fileName) {
    std::string target = *scratch_ / fileName;
    std::string source = std::string(SXS_TEST_BIN) + "\\logconfig\\logconfig_dll.dll";
    EXPECT_TRUE(::CopyFileA(source.c_str(), target.c_str(), FALSE)) << source;
    return target;
}

std::string ConfigTest::CommandLine(const std::string& exePath, const std::string& reportPath,
                                    const std::vector<std::string>& arguments) {
    std::string line = Quote(exePath);
    // "--dll PATH" goes before the report path.
    size_t first = 0;
    if (arguments.size() >= 2 && arguments[0] == "--dll") {
        line += " --dll " + Quote(arguments[1]);
        first = 2;
    }
    line += " " + Quote(reportPath);
    for (size_t at = first; at < arguments.size(); ++at) line += " " + Quote(arguments[at]);
    return line;
}

ClientReport ConfigTest::Run(const std::string& exePath, const std::vector<std::string>& arguments,
                             const char* currentDirectory) {
    std::string reportPath = *scratch_ / "report.txt";
    RemovePath(reportPath);
    ClientReport report;
    report.exitCode =
        RunProcess(CommandLine(exePath, reportPath, arguments), 120000, currentDirectory);
    for (const std::string& line : SplitLines(ReadFileBytes(reportPath))) {
        size_t equals = line.find('=');
        if (equals != std::string::npos)
            report.fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return report;
}

std::vector<std::string> ConfigTest::FileLines(const std::string& path) {
    if (!PathExists(path)) return {};
    return SplitLines(ReadFileBytes(path));
}

void ExpectHeader(const std::vector<std::string>& lines, const std::string& columnLine,
                  const Caller& caller) {
    const CallerTrace trace(caller);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ("", lines[0]);
    EXPECT_EQ(0u, lines[1].find("Logging started: ")) << lines[1];
    EXPECT_EQ('Z', lines[1].back());
    EXPECT_EQ("", lines[2]);
    EXPECT_EQ(columnLine, lines[3]);
}
