file(REMOVE_RECURSE
  "CMakeFiles/sxsmender.dir/Main.cpp.obj"
  "CMakeFiles/sxsmender.dir/Main.cpp.obj.d"
  "CMakeFiles/sxsmender.dir/SxsMender.rc.res"
  "MSG00409.bin"
  "libsxsmender.dll.a"
  "sxsmender.exe"
  "sxsmender.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX RC)
  include(CMakeFiles/sxsmender.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
