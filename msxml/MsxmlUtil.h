// The COM registration check of MSXML 4.
#pragma once

enum class RegistrationAction { Repair, ReportOnly };

// Checks that HKEY_CLASSES_ROOT names the MSXML 4 type library for each of
// its interfaces; at the first one missing or wrong, loads msxml4.dll and
// calls its DllRegisterServer. Logs each step.
bool CheckMsxmlRegistration(RegistrationAction action = RegistrationAction::Repair);
// true when the registration was whole at the first check; ReportOnly never re-registers
