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

// The first use of a category, by its UTF-16 or its ANSI name: looked up by
// its ANSI name and cached under both.
bool LookUpAndCache(const wchar_t* category) {
    LogState& state = g_logState;
    std::string ansiName = WideToAnsi(category);
    bool flag = LookUpCategory(ansiName.c_str());
    state.categoryCache[ansiName] = flag;
    state.wideCategoryCache[category] = flag;
    return flag;
}

bool LookUpAndCache(const char* category) {
    LogState& state = g_logState;
    bool flag = LookUpCategory(category);
    state.wideCategoryCache[AnsiToWide(category)] = flag;
    state.categoryCache[category] = flag;
    return flag;
}

auto& CacheOf(const wchar_t*) { return g_logState.wideCategoryCache; }
auto& CacheOf(const char*) { return g_logState.categoryCache; }

template <typename Char>
bool IsEnabled(const Char* category) {
    if (!g_logSettings.initialized || !category) return false;
    try {
        auto& cache = CacheOf(category);
        auto cached = cache.find(category);
        if (cached != cache.end()) return cached->second;
        return LookUpAndCache(category);
    } catch (...) {
        // Out of memory: the log keeps its own exceptions; the entry is dropped.
        return false;
    }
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

bool IsCategoryEnabled(const wchar_t* category) { return IsEnabled(category); }

bool IsCategoryEnabled(const char* category) { return IsEnabled(category); }
