// The COM registration check of MSXML 4.
#pragma once

// Checks that HKEY_CLASSES_ROOT names the MSXML 4 type library for each of
// its interfaces; at the first one missing or wrong, loads msxml4.dll and
// calls its DllRegisterServer. Logs each step; reports nothing.
void CheckMsxmlRegistration();
