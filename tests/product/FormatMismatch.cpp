// A printf directive that does not match its argument: the build of this
// file must fail (format_mismatch_refused).
#include <cstdio>

int FormatMismatch(char* buffer, unsigned size, int value) {
    return std::snprintf(buffer, size, "%s", value);
}
