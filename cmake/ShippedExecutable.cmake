# How the product tree builds the shipped executable: small and the same
# bytes from every checkout.
#
# Reproducible: no link time stamp (the PE checksum then follows the
# contents alone), and the source folder's path mapped to "." wherever the
# compiler would record it (__FILE__, debug information before stripping).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_link_options(-Wl,--no-insert-timestamp)

# Small: the std::basic_string members the program calls are built into its
# own objects, so the linker does not take libstdc++'s complete explicit
# instantiations for char and wchar_t (about 30 KB of members never called).
add_compile_options(-include ${CMAKE_CURRENT_LIST_DIR}/OwnStringInstances.h)
