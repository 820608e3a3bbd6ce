// A client of the side-by-side store, as a program that uses MSXML 4 is one:
// it activates the application manifest it is given (CreateActCtx), then
// loads a DLL by name, which the system's loader resolves through the
// assemblies that manifest depends on. Usage:
//   sxs_client <manifest path> <dll name> <report path>
// Writes the loaded module's path to the report file and exits with 0; when
// the activation context cannot be made, writes "CreateActCtx <error>" and
// exits with 1; when it cannot be activated, "ActivateActCtx <error>" and 2;
// when the DLL does not load, "LoadLibrary <error>" and 3; 100 for a wrong
// command line or a report that cannot be written.
#include <windows.h>

#include <cstdio>

namespace {

FILE* g_report = nullptr;

int Report(int code, const char* what, unsigned long value) {
    std::fprintf(g_report, "%s %lu", what, value);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || !(g_report = std::fopen(argv[3], "w"))) {
        std::fprintf(stderr, "usage: sxs_client <manifest path> <dll name> <report path>\n");
        return 100;
    }
    ACTCTXA context = {};
    context.cbSize = sizeof(context);
    context.lpSource = argv[1];
    const HANDLE activation = ::CreateActCtxA(&context);
    if (activation == INVALID_HANDLE_VALUE) return Report(1, "CreateActCtx", ::GetLastError());
    ULONG_PTR cookie = 0;
    if (!::ActivateActCtx(activation, &cookie))
        return Report(2, "ActivateActCtx", ::GetLastError());
    const HMODULE library = ::LoadLibraryA(argv[2]);
    if (!library) return Report(3, "LoadLibrary", ::GetLastError());
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(library, path, MAX_PATH);
    std::fputs(path, g_report);
    return 0;
}
