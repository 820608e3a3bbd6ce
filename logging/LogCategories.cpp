// The category filter: one enable flag per category name, cached for the
// life of the process under its ANSI and its UTF-16 name, taken from the
// categories key or, for a category the registry does not know yet, from
// "Default" and written there.
#include "LogConfiguration.h"
#include "Logging.h"
#include "Registry.h"
#include "TextConversion.h"

namespace {

// The flag of a category that neither cache holds: its registry value, or
// defaultCategoryEnabled written as its value.
bool LookUpCategory(const char* ansiName) {
    const LogSettings& settings = g_logSettings;
    bool flag = settings.defaultCategoryEnabled;
    if (!settings.categoriesInRegistry) return flag;
    RegistryKey key =
        CreateRegistryKey(HKEY_LOCAL_MACHINE, settings.categoriesKeyPath, LogKeyWriteAccess);
    if (!key) return flag;
    if (RegistryValueExists(key.Get(), ansiName))
        flag = ReadRegistryFlag(key.Get(), ansiName);
    else
        WriteRegistryFlag(key.Get(), ansiName, flag);
    return flag;
}

}  // namespace

void PreloadCategories(HKEY categoriesKey) {
    LogState& state = g_logState;
    for (const std::string& name : EnumerateValueNames(categoriesKey)) {
        bool flag = ReadRegistryFlag(categoriesKey, name.c_str());
        state.categoryCache[name] = flag;
        state.wideCategoryCache[AnsiToWide(name)] = flag;
    }
}

bool IsCategoryEnabled(const wchar_t* category) {
    if (!g_logSettings.initialized || !category) return false;
    LogState& state = g_logState;
    try {
        auto cached = state.wideCategoryCache.find(category);
        if (cached != state.wideCategoryCache.end()) return cached->second;
        std::string ansiName = WideToAnsi(category);
        bool flag = LookUpCategory(ansiName.c_str());
        state.categoryCache[ansiName] = flag;
        state.wideCategoryCache[category] = flag;
        return flag;
    } catch (...) {
        // Out of memory: the log keeps its own exceptions; the entry is dropped.
        return false;
    }
}

bool IsCategoryEnabled(const char* category) {
    if (!g_logSettings.initialized || !category) return false;
    LogState& state = g_logState;
    try {
        auto cached = state.categoryCache.find(category);
        if (cached != state.categoryCache.end()) return cached->second;
        bool flag = LookUpCategory(category);
        state.wideCategoryCache[AnsiToWide(category)] = flag;
        state.categoryCache[category] = flag;
        return flag;
    } catch (...) {
        return false;
    }
}
