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

namespace {
const std::string ReregistrationProcessHead = "Info 330 Re-registering msxml4.dll for process ";
}  // namespace

const char* const ReregistrationProcessRow =
    "Info 330 Re-registering msxml4.dll for process <run>.";

std::string CallingRow(const std::string& dll) {
    return "Info 316 Calling DllRegisterServer in '" + dll + "'.";
}

std::string StillNotWholeRow(const std::string& key) {
    return "Error 340 The registration is still not whole after the re-registration: '" + key +
           "' does not name the MSXML 4 type library.";
}

void NameTheRun(std::vector<std::string>& rows, DWORD runId) {
    const std::string named = ReregistrationProcessHead + std::to_string(runId) + ".";
    for (std::string& row : rows)
        if (row == named) row = ReregistrationProcessRow;
}
