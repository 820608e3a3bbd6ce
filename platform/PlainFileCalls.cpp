#include "PlainFileCalls.h"

PlainFileCalls& GetPlainFileCalls() {
    static PlainFileCalls calls;
    return calls;
}
