// A program of another project that links the logging library and nothing
// else: it builds only while sxslogging brings the helpers that its own
// headers include.
#include "Logging.h"

int main() {
    InitLogging(nullptr);
    LogMessage(LogSeverity::Info, L"LoggingAlone", __FILE__, 1, L"started");
    ShutdownLogging();
    return 0;
}
