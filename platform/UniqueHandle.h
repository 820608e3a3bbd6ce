// Owners of Win32 handles: one template, a closer per handle kind.
// Both null and INVALID_HANDLE_VALUE count as "no handle" for every kind.
#pragma once

#include <windows.h>
#include <oleauto.h>

template <typename Handle, typename Closer>
class UniqueHandle {
public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    ~UniqueHandle() { Close(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        Reset(other.Release());
        return *this;
    }

    // Takes ownership of `handle`, closing the one held unless it is the same.
    void Reset(Handle handle = Handle()) noexcept {
        if (handle == handle_) return;
        Close();
        handle_ = handle;
    }

    Handle Release() noexcept {
        Handle handle = handle_;
        handle_ = Handle();
        return handle;
    }

    Handle Get() const noexcept { return handle_; }
    bool IsValid() const noexcept { return IsValidHandle(handle_); }
    explicit operator bool() const noexcept { return IsValid(); }

    static bool IsValidHandle(Handle handle) noexcept {
        return handle != Handle() && handle != reinterpret_cast<Handle>(INVALID_HANDLE_VALUE);
    }

private:
    void Close() noexcept {
        if (IsValidHandle(handle_)) Closer()(handle_);
        handle_ = Handle();
    }

    Handle handle_ = Handle();
};

struct KernelHandleCloser {
    void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
struct RegistryKeyCloser {
    void operator()(HKEY key) const noexcept { ::RegCloseKey(key); }
};
struct LibraryCloser {
    void operator()(HMODULE module) const noexcept { ::FreeLibrary(module); }
};
struct WindowStationCloser {
    void operator()(HWINSTA station) const noexcept { ::CloseWindowStation(station); }
};
struct DesktopCloser {
    void operator()(HDESK desktop) const noexcept { ::CloseDesktop(desktop); }
};
struct SystemStringCloser {
    void operator()(BSTR text) const noexcept { ::SysFreeString(text); }
};
struct FindCloser {
    void operator()(HANDLE search) const noexcept { ::FindClose(search); }
};
struct LocalMemoryCloser {
    void operator()(void* memory) const noexcept { ::LocalFree(memory); }
};

using FileHandle = UniqueHandle<HANDLE, KernelHandleCloser>;
using MutexHandle = UniqueHandle<HANDLE, KernelHandleCloser>;
using RegistryKey = UniqueHandle<HKEY, RegistryKeyCloser>;
using LibraryHandle = UniqueHandle<HMODULE, LibraryCloser>;
using WindowStationHandle = UniqueHandle<HWINSTA, WindowStationCloser>;
using DesktopHandle = UniqueHandle<HDESK, DesktopCloser>;
using SystemString = UniqueHandle<BSTR, SystemStringCloser>;  // a BSTR
using ProcessHandle = UniqueHandle<HANDLE, KernelHandleCloser>;
using ThreadHandle = UniqueHandle<HANDLE, KernelHandleCloser>;
using EventHandle = UniqueHandle<HANDLE, KernelHandleCloser>;
using FindHandle = UniqueHandle<HANDLE, FindCloser>;  // FindFirstFileA's search
// Memory of LocalAlloc, as FormatMessage's FORMAT_MESSAGE_ALLOCATE_BUFFER gives it.
template <typename T>
using LocalMemory = UniqueHandle<T*, LocalMemoryCloser>;
