// The rows (LogRow) with which the MSXML 4 registration check opens its part
// of a log, as the tests expect them.
#pragma once

#include <string>
#include <vector>

// The check's first entry, logged at every run.
extern const char* const CheckingRow;
// The entry for a TypeLib key that cannot be opened because it is not there.
std::string MissingKeyRow(const std::string& key);
// The check's opening rows when the first interface's TypeLib key is gone,
// followed by `then`.
std::vector<std::string> FirstKeyMissingRowsAnd(const std::vector<std::string>& then = {});
