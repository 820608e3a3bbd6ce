// A fixture with a key of the test program's own below HKEY_CURRENT_USER
// (Software\SxsTest\<name>-<process id>): made anew, empty, before each test
// and deleted after it, with SxsTest itself when nothing else is left in it.
#pragma once

#include "TestSupport.h"
#include "UniqueHandle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

template <typename Base = ::testing::Test>
class ScratchKeyFixture : public Base {
protected:
    explicit ScratchKeyFixture(const char* name)
        : path_(std::string("Software\\SxsTest\\") + name + "-" +
                std::to_string(::GetCurrentProcessId())) {}

    void SetUp() override {
        DeleteRegistryTree(HKEY_CURRENT_USER, path_);
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0,
                                                   KEY_ALL_ACCESS, nullptr, &key, nullptr));
        key_.Reset(key);
    }
    void TearDown() override {
        key_.Reset();
        DeleteRegistryTree(HKEY_CURRENT_USER, path_);
        ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\SxsTest");
    }

    const std::string path_;
    RegistryKey key_;
};
