#include "MsxmlUtil.h"
void CheckMsxmlRegistration() {}
