// The COM error exception: a result code, optional error information and a
// message text computed on first request.
#pragma once

#include <windows.h>
#include <oaidl.h>

class _com_error {
public:
    explicit _com_error(HRESULT result, IErrorInfo* errorInfo = nullptr, bool addRef = false);
    _com_error(const _com_error& other);
    _com_error& operator=(const _com_error& other);
    ~_com_error();

    HRESULT Error() const { return result_; }
    // The error information, or null; the caller does not release it.
    IErrorInfo* ErrorInfo() const { return errorInfo_; }
    // The system text of the result code, or its fallback text; see GetComErrorText.
    const char* ErrorMessage() const;

private:
    HRESULT result_;
    IErrorInfo* errorInfo_;
    mutable char* message_ = nullptr;
};

// The message text of the error's result code, kept by the error object.
const char* GetComErrorText(const _com_error& error);
