#include "RegistrySystemCalls.h"

RegistrySystemCalls& GetRegistrySystemCalls() {
    static RegistrySystemCalls calls;
    return calls;
}
