// The COM registration check of MSXML 4.
#pragma once

enum class RegistrationAction { Repair, ReportOnly };

// Checks the machine's registration (HKLM\Software\Classes\Interface): that
// it names the MSXML 4 type library for each of its interfaces. At the first
// one missing or wrong it logs why and, when `action` is Repair, re-registers
// msxml4.dll in a process of its own (ReregistrationProcess.h) and, once that
// process has ended, however it ended, checks again without repeating those
// entries: a registration still not whole is logged, naming the first
// interface that is wrong. ReportOnly never re-registers. Returns true when
// the registration was whole at the first check.
bool CheckMsxmlRegistration(RegistrationAction action = RegistrationAction::Repair);
