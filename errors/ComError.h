// The COM error exception: a result code, optional error information and a
// message text computed on first request.
#pragma once

#include "UniqueHandle.h"

#include <windows.h>
#include <oaidl.h>

class _com_error {
public:
    // Takes over the caller's reference to `errorInfo`, or adds one of its
    // own when `addRef` is true. The reference is released with the object.
    explicit _com_error(HRESULT result, IErrorInfo* errorInfo = nullptr,
                        bool addRef = false) noexcept;
    // A copy holds a reference of its own and computes its message again.
    _com_error(const _com_error& other) noexcept;
    _com_error& operator=(const _com_error& other) noexcept;
    ~_com_error();

    HRESULT Error() const noexcept { return result_; }
    // The error information, or null; the caller does not release it.
    IErrorInfo* ErrorInfo() const noexcept { return errorInfo_; }
    // The system text of the result code, or its fallback text; see GetComErrorText.
    const char* ErrorMessage() const noexcept;

private:
    void ReleaseMessage() const noexcept;

    HRESULT result_;
    IErrorInfo* errorInfo_;
    // The buffer of FormatMessageA, or the fallback's buffer.
    mutable LocalMemory<char> message_;
};

// The system's message formatter (FormatMessageA) as the error objects call
// it. Tests put a stand-in here to count the calls and to give texts that
// the installed system does not have.
using ComErrorFormatter = DWORD(WINAPI*)(DWORD flags, LPCVOID source, DWORD messageId,
                                         DWORD languageId, LPSTR buffer, DWORD size,
                                         va_list* arguments);
ComErrorFormatter& GetComErrorFormatter();

// The message text of the error's result code, kept by the error object:
// the system's text without its final line end, else "IDispatch error #n"
// for 0x80040200 to 0x8004FFFF, else "Unknown error 0x<code>". Empty only
// when not even the fallback's buffer can be had.
const char* GetComErrorText(const _com_error& error) noexcept;
