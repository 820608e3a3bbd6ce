// The owners of Win32 handles, on handles of the kinds the program closes.
#include "TestSupport.h"
#include "UniqueHandle.h"

#include <gtest/gtest.h>

namespace {

const DWORD Untouched = 0xBEEF;  // a last error no closing call produces

// Each owner is checked right after the reset, before a new handle could
// take the value of one closed by mistake.
TEST(UniqueHandle, ResetToTheHandleItHoldsKeepsItOpen) {
    EventHandle event(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    event.Reset(event.Get());
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), ::WaitForSingleObject(event.Get(), 0));

    RegistryKey key = OpenKey(HKEY_CURRENT_USER, "Software", KEY_READ);
    ASSERT_TRUE(key);
    key.Reset(key.Get());
    DWORD subkeys = 0;
    EXPECT_EQ(ERROR_SUCCESS, ::RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys,
                                                nullptr, nullptr, nullptr, nullptr, nullptr,
                                                nullptr, nullptr));
}

// Wine's search handle is no kernel handle: CloseHandle on it fails and
// leaves ERROR_INVALID_HANDLE, FindClose ends it and leaves the last error.
TEST(UniqueHandle, SearchEndsThroughFindClose) {
    WIN32_FIND_DATAA found = {};
    {
        FindHandle search(::FindFirstFileA((SystemFolder() + "\\*").c_str(), &found));
        ASSERT_TRUE(search);
        ::SetLastError(Untouched);
    }
    EXPECT_EQ(Untouched, ::GetLastError());
}

}  // namespace
