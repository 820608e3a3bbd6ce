#include "LogSystemCalls.h"

LogSystemCalls& GetLogSystemCalls() {
    static LogSystemCalls calls;
    return calls;
}
