#include "RepairSystemCalls.h"

RepairSystemCalls& GetRepairSystemCalls() {
    static RepairSystemCalls calls;
    return calls;
}
