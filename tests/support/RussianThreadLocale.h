// The calling thread's locale, Russian (ANSI code page 1251) for the life of
// the object and the one before again afterwards: a thread whose own code
// page (CP_THREAD_ACP) is not the system's ANSI one.
#pragma once

#include <windows.h>

class RussianThreadLocale {
public:
    RussianThreadLocale() : saved_(::GetThreadLocale()) {
        set_ = ::SetThreadLocale(MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), SORT_DEFAULT));
    }
    ~RussianThreadLocale() { ::SetThreadLocale(saved_); }
    RussianThreadLocale(const RussianThreadLocale&) = delete;
    RussianThreadLocale& operator=(const RussianThreadLocale&) = delete;
    bool Set() const { return set_ != FALSE; }

private:
    const LCID saved_;
    BOOL set_ = FALSE;
};
