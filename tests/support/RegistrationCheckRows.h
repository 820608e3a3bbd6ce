// The rows (LogRow) with which the MSXML 4 registration check opens its part
// of a log, as the tests expect them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The check's first entry, logged at every run.
extern const char* const CheckingRow;
// The entry for a TypeLib key that cannot be opened because it is not there.
std::string MissingKeyRow(const std::string& key);
// The check's opening rows when the first interface's TypeLib key is gone,
// followed by `then`.
std::vector<std::string> FirstKeyMissingRowsAnd(const std::vector<std::string>& then = {});

// The re-registration process's first entry as NameTheRun leaves it: "<run>"
// in place of the id of the run that started it.
extern const char* const ReregistrationProcessRow;
// The re-registration process's entry just before it calls DllRegisterServer
// in `dll`.
std::string CallingRow(const std::string& dll);
// The run's entry when the registration is still not whole after the
// re-registration, `key` being the first wrong interface's TypeLib key.
std::string StillNotWholeRow(const std::string& key);
// Puts ReregistrationProcessRow in place of each re-registration process's
// first entry in `rows` that names `runId`, the id of the run that was
// started, so that expected rows can be written before the run; one that
// names another process stays as it is, and so differs from what is
// expected.
void NameTheRun(std::vector<std::string>& rows, DWORD runId);
