// The log header, written by the process that creates the log mutex.
#include "LogOutput.h"

bool WriteLogHeader(bool alwaysAppend, bool fullHeader, bool columnNames) {
    try {
        std::wstring header;
        header.reserve(4096);
        if (fullHeader) {
            SYSTEMTIME now;
            ::GetSystemTime(&now);
            header += L"\r\nLogging started: ";
            header += FormatIsoDateTime(now, 5);
            header += L"\r\n\r\n";
        }
        if (columnNames) {
            const int32_t count = ConfiguredColumnCount();
            for (int32_t position = 0; position < count; ++position) {
                if (position > 0) header += L'\t';
                int32_t id = static_cast<int32_t>(g_logSettings.columns[position]);
                if (id >= 0 && id < LogColumnCount && LogSettings::columnNames[id])
                    header += LogSettings::columnNames[id];
            }
            header += L"\r\n";
        }
        return WriteToLogFile(header, alwaysAppend ? OPEN_ALWAYS : CREATE_ALWAYS);
    } catch (...) {
        return false;
    }
}
