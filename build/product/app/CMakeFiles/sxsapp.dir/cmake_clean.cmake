file(REMOVE_RECURSE
  "CMakeFiles/sxsapp.dir/FileOperations.cpp.obj"
  "CMakeFiles/sxsapp.dir/FileOperations.cpp.obj.d"
  "CMakeFiles/sxsapp.dir/ManifestCatalogue.cpp.obj"
  "CMakeFiles/sxsapp.dir/ManifestCatalogue.cpp.obj.d"
  "CMakeFiles/sxsapp.dir/MessageText.cpp.obj"
  "CMakeFiles/sxsapp.dir/MessageText.cpp.obj.d"
  "CMakeFiles/sxsapp.dir/SxsMender.cpp.obj"
  "CMakeFiles/sxsapp.dir/SxsMender.cpp.obj.d"
  "libsxsapp.a"
  "libsxsapp.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/sxsapp.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
