#include "SystemFunctionCalls.h"

SystemFunctionCalls& GetSystemFunctionCalls() {
    static SystemFunctionCalls calls;
    return calls;
}
