// Error information for the tests: it counts its references, gives the
// source, description and interface identifier that the test sets, and
// fails to give the source or the description when the test says so. It
// keeps the address of the source text it gave last.
#pragma once

#include <oaidl.h>
#include <windows.h>

class FakeErrorInfo : public IErrorInfo {
public:
    ULONG references = 1;
    GUID id = {};
    const wchar_t* source = nullptr;
    const wchar_t* description = nullptr;
    bool sourceFails = false;
    bool descriptionFails = false;
    BSTR sourceHandedOut = nullptr;  // the last source text given, owned by the caller

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetGUID(GUID* out) override {
        *out = id;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSource(BSTR* text) override {
        HRESULT result = Text(sourceFails, source, text);
        sourceHandedOut = *text;
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* text) override {
        return Text(descriptionFails, description, text);
    }
    HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* text) override { return Text(false, nullptr, text); }
    HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* context) override {
        *context = 0;
        return S_OK;
    }

private:
    static HRESULT Text(bool fails, const wchar_t* value, BSTR* text) {
        *text = nullptr;
        if (fails) return E_OUTOFMEMORY;
        if (value) *text = ::SysAllocString(value);
        return S_OK;
    }
};
