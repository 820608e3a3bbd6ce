# How the product tree builds the shipped executable: the same bytes from
# every checkout.
#
# Reproducible: no link time stamp (the PE checksum then follows the
# contents alone), and the source folder's path mapped to "." wherever the
# compiler would record it (__FILE__, debug information before stripping).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_link_options(-Wl,--no-insert-timestamp)

# Terminal-server aware: on a Remote Desktop host the system gives the
# program the machine's Windows folder, not a per-user one; with NX and ASLR
# kept (the linker's defaults, named here so that they stay).
add_link_options(-Wl,--tsaware -Wl,--nxcompat -Wl,--dynamicbase)
