// The run's word on where its system folder really is, for an administrator
// who reads the log on 64-bit Windows.
#pragma once

// Under WoW64 (a 32-bit program on 64-bit Windows), logs once the info entry
// that names the system folder the program sees and the folder it stands for
// (its SysWOW64 folder): the registration check's entries name the former.
// Logs nothing on 32-bit Windows, or with info entries off.
void LogWow64SystemFolder();
