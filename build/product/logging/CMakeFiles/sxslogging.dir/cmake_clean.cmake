file(REMOVE_RECURSE
  "CMakeFiles/sxslogging.dir/LogStubs.cpp.obj"
  "CMakeFiles/sxslogging.dir/LogStubs.cpp.obj.d"
  "CMakeFiles/sxslogging.dir/Registry.cpp.obj"
  "CMakeFiles/sxslogging.dir/Registry.cpp.obj.d"
  "CMakeFiles/sxslogging.dir/TextConversion.cpp.obj"
  "CMakeFiles/sxslogging.dir/TextConversion.cpp.obj.d"
  "libsxslogging.a"
  "libsxslogging.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/sxslogging.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
