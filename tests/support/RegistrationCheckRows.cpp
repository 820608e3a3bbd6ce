#include "RegistrationCheckRows.h"

#include "ChildLogging.h"
#include "MsxmlKeys.h"

const char* const CheckingRow = "Info 212 Checking MSXML4 TypeLib GUIDs.";

std::string MissingKeyRow(const std::string& key) {
    return "Error 269 Couldn't open '" + key + "' registry key. " +
           LoggedError(ERROR_FILE_NOT_FOUND);
}

std::vector<std::string> FirstKeyMissingRowsAnd(const std::vector<std::string>& then) {
    std::vector<std::string> rows = {CheckingRow, MissingKeyRow(msxmlkeys::FirstTypeLibKey)};
    rows.insert(rows.end(), then.begin(), then.end());
    return rows;
}
