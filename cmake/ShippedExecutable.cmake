# How the product tree builds the shipped executable (options of sxs_options):
# the same bytes from every checkout.
#
# Reproducible: no link time stamp (the PE checksum then follows the
# contents alone), and the source folder's path mapped to "." wherever the
# compiler would record it (__FILE__, debug information before stripping).
target_compile_options(sxs_options INTERFACE
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
  -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
target_link_options(sxs_options INTERFACE -Wl,--no-insert-timestamp)

# Terminal-server aware: on a Remote Desktop host the system gives the
# program the machine's Windows folder, not a per-user one; with NX and ASLR
# kept (the linker's defaults, named here so that they stay).
target_link_options(sxs_options INTERFACE -Wl,--tsaware -Wl,--nxcompat -Wl,--dynamicbase)
