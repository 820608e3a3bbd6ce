file(REMOVE_RECURSE
  "CMakeFiles/sxserrors.dir/ErrorStubs.cpp.obj"
  "CMakeFiles/sxserrors.dir/ErrorStubs.cpp.obj.d"
  "CMakeFiles/sxserrors.dir/SystemErrorText.cpp.obj"
  "CMakeFiles/sxserrors.dir/SystemErrorText.cpp.obj.d"
  "libsxserrors.a"
  "libsxserrors.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/sxserrors.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
