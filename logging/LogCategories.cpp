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
        CreateRegistryKey(HKEY_LOCAL_MACHINE, settings.registryKeyPath, LogKeyWriteAccess);
    if (!key) return flag;
    if (RegistryValueExists(key.Get(), ansiName))
        flag = ReadRegistryFlag(key.Get(), ansiName);
    else
        WriteRegistryFlag(key.Get(), ansiName, flag);
    return flag;
}

}  // namespace

void PreloadCategories(HKEY categoriesKey) {
    LogSettings& settings = g_logSettings;
    for (const std::string& name : EnumerateValueNames(categoriesKey)) {
        bool flag = ReadRegistryFlag(categoriesKey, name.c_str());
        settings.categoryCache[name] = flag;
        settings.wideCategoryCache[AnsiToWide(name)] = flag;
    }
}

bool IsCategoryEnabled(const wchar_t* category) {
    LogSettings& settings = g_logSettings;
    if (!settings.initialized || !category) return false;
    try {
        auto cached = settings.wideCategoryCache.find(category);
        if (cached != settings.wideCategoryCache.end()) return cached->second;
        std::string ansiName = WideToAnsi(category);
        bool flag = LookUpCategory(ansiName.c_str());
        settings.categoryCache[ansiName] = flag;
        settings.wideCategoryCache[category] = flag;
        return flag;
    } catch (...) {
        // Out of memory: the log keeps its own exceptions; the entry is dropped.
        return false;
    }
}

bool IsCategoryEnabled(const char* category) {
    LogSettings& settings = g_logSettings;
    if (!settings.initialized || !category) return false;
    try {
        auto cached = settings.categoryCache.find(category);
        if (cached != settings.categoryCache.end()) return cached->second;
        bool flag = LookUpCategory(category);
        settings.wideCategoryCache[AnsiToWide(category)] = flag;
        settings.categoryCache[category] = flag;
        return flag;
    } catch (...) {
        return false;
    }
}
