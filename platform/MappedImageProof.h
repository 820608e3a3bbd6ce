// Whether a file holds the image that the loader mapped into this process:
// the proof that the program file a process starts again is the program that
// is running, and not another one put under its name.
#pragma once

#include <windows.h>

// True when `file` (open for reading) holds the 32-bit image mapped at
// `image`, loaded at `loadedAt` (the image's own address; another value only
// to check that a wrong one is refused). Compared with the mapped image: the
// DOS header, the NT headers and the section table byte for byte, but for the
// image base, which in memory is the file's or, when the loader moved the
// image, `loadedAt`; every section that is neither writable nor discardable,
// and the writable ones that hold the imports, the resources, the
// thread-local template or the thread callbacks (which the loader reads and
// nobody writes), over their pages in memory (the raw data, which the loader
// maps past the virtual size too, then zeros), with the file's base
// relocations applied for the distance between `loadedAt` and the file's
// image base, and the import address table, which the loader fills, left
// out. The other writable sections (the data) are what the program changes,
// and discardable ones the loader may drop, so they are not compared. Every
// offset and size read from the file is checked against the file and the
// image before it is used. Otherwise false with the thread's last error:
//   ERROR_BAD_EXE_FORMAT: the file is no 32-bit image the loader could have
//     mapped so: headers out of their bounds, a section's data past the end
//     of the file (a cut file), relocations out of their bounds, or of a
//     kind other than HIGHLOW and ABSOLUTE;
//   ERROR_FILE_INVALID: a well-formed file whose headers or compared
//     sections differ from the mapped image;
//   the error of a read that failed.
bool FileMatchesMappedImage(HANDLE file, const void* image, ULONG_PTR loadedAt);
