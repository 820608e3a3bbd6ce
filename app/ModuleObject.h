// The program's module object: started with the instance handle at the start
// of the run and terminated at its end. It registers no classes.
#pragma once

#include <windows.h>

class ModuleObject {
public:
    HRESULT Init(HINSTANCE instance) {
        if (!instance) return E_INVALIDARG;
        instance_ = instance;
        return S_OK;
    }
    void Term() { instance_ = nullptr; }

private:
    HINSTANCE instance_ = nullptr;
};
