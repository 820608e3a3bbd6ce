// Whether anyone can see what the process shows.
#pragma once

// False when the process's window station is not visible (a service
// account's, or one a deployment system made): a message box there waits for
// a click that never comes. True when the station is visible, and when the
// system cannot say.
bool IsWindowStationVisible();
