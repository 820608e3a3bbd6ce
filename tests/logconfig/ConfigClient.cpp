// Test client: runs InitLogging in a fresh process and reports what it left
// in g_logSettings. With "--dll PATH" first, the run happens inside that DLL
// instead (InitLogging then gets the DLL's own handle).
#include "ConfigRun.h"

#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--dll") == 0) {
        HMODULE library = ::LoadLibraryA(argv[2]);
        if (!library) return 4;
        auto run = reinterpret_cast<RunConfigClientInDllFunction>(
            ::GetProcAddress(library, "RunConfigClientInDll"));
        if (!run) return 5;
        return run(argc - 3, argv + 3);
    }
    return RunConfigClient(::GetModuleHandleA(nullptr), argc - 1, argv + 1);
}
