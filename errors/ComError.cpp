#include "ComError.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr size_t FallbackSize = 32;

// The fallback for a code without system text, in local memory.
char* MakeFallbackText(HRESULT result) {
    char* text = static_cast<char*>(::LocalAlloc(LMEM_FIXED, FallbackSize));
    if (!text) return nullptr;
    const auto code = static_cast<unsigned long>(result);
    if (code >= 0x80040200ul && code <= 0x8004FFFFul)
        _snprintf(text, FallbackSize, "IDispatch error #%d", static_cast<int>(code - 0x80040200ul));
    else
        _snprintf(text, FallbackSize, "Unknown error 0x%0lX", code);
    text[FallbackSize - 1] = '\0';
    return text;
}

// Removes one line end at most: a final LF, and then a CR before it.
void TrimLineEnd(char* text) {
    size_t length = std::strlen(text);
    if (length > 1 && text[length - 1] == '\n') {
        text[length - 1] = '\0';
        if (text[length - 2] == '\r') text[length - 2] = '\0';
    }
}

}  // namespace

_com_error::_com_error(HRESULT result, IErrorInfo* errorInfo, bool addRef) noexcept
    : result_(result), errorInfo_(errorInfo) {
    if (errorInfo_ && addRef) errorInfo_->AddRef();
}

_com_error::_com_error(const _com_error& other) noexcept
    : result_(other.result_), errorInfo_(other.errorInfo_) {
    if (errorInfo_) errorInfo_->AddRef();
}

_com_error& _com_error::operator=(const _com_error& other) noexcept {
    if (this == &other) return *this;
    IErrorInfo* previous = errorInfo_;
    errorInfo_ = other.errorInfo_;
    if (errorInfo_) errorInfo_->AddRef();
    if (previous) previous->Release();
    result_ = other.result_;
    ReleaseMessage();
    return *this;
}

_com_error::~_com_error() {
    ReleaseMessage();
    if (errorInfo_) errorInfo_->Release();
}

void _com_error::ReleaseMessage() const noexcept { message_.Reset(); }

const char* _com_error::ErrorMessage() const noexcept {
    if (message_) return message_.Get();
    char* text = nullptr;
    DWORD length = GetComErrorFormatter()(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(result_), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<char*>(&text), 0, nullptr);
    LocalMemory<char> formatted(text);
    if (length > 0 && formatted) {
        TrimLineEnd(formatted.Get());
        message_ = std::move(formatted);
    } else {
        message_.Reset(MakeFallbackText(result_));
        if (!message_) return "";
    }
    return message_.Get();
}

ComErrorFormatter& GetComErrorFormatter() {
    static ComErrorFormatter formatter = ::FormatMessageA;
    return formatter;
}

const char* GetComErrorText(const _com_error& error) noexcept { return error.ErrorMessage(); }
