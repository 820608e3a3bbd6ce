// A library that the loader must relocate when its preferred range is taken:
// its code and its read-only data hold absolute addresses of its own (HIGHLOW
// relocations in non-writable sections), for the proof that a file is the
// image mapped from it.
#include <windows.h>

namespace {

int counter = 0;

int Increment() { return ++counter; }
int Decrement() { return --counter; }

}  // namespace

// In the read-only data: the addresses of two functions.
extern "C" __declspec(dllexport) int (*const RelocatedTable[2])() = {Increment, Decrement};

// In the code: the address of the counter.
extern "C" __declspec(dllexport) int* CounterAddress() { return &counter; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }
