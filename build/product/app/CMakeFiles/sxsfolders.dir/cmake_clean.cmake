file(REMOVE_RECURSE
  "CMakeFiles/sxsfolders.dir/NamedFolders.cpp.obj"
  "CMakeFiles/sxsfolders.dir/NamedFolders.cpp.obj.d"
  "libsxsfolders.a"
  "libsxsfolders.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/sxsfolders.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
