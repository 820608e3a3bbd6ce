#include "LogState.h"

LogState g_logState;
