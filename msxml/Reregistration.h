// The re-registration of MSXML 4 itself, as the re-registration process runs
// it: msxml4.dll found and loaded from the three places in turn, its
// DllRegisterServer called under the structured-exception guard and the
// quiet error mode, and the DLL released again.
#pragma once

#include "ReregistrationProtocol.h"

// Logs each step (entries 288 to 326 of category "MsxmlUtil") and tells how
// far it got. An abort inside DllRegisterServer is logged (325) before the
// abort handler set before it takes over.
ReregistrationOutcome Reregister();
