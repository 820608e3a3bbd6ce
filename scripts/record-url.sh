#!/bin/sh
# Stands in for the browser in Wine prefixes of the tests and the demo: the
# address that would be opened is appended to opened-urls.txt in the prefix.
printf '%s\n' "$*" >> "${WINEPREFIX:-/tmp}/opened-urls.txt"
