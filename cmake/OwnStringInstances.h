// Read before any other header of the product tree (-include). libstdc++
// declares its std::basic_string instantiations extern, so every member a
// program calls comes from the library's one object holding all of them;
// the value -1 is the library's own setting that drops only those extern
// declarations and keeps all others.
#pragma once

#ifdef __cplusplus
#include <bits/c++config.h>
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE -1
#endif
