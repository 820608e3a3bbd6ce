file(REMOVE_RECURSE
  "CMakeFiles/sxsmsxml.dir/MsxmlUtil.cpp.obj"
  "CMakeFiles/sxsmsxml.dir/MsxmlUtil.cpp.obj.d"
  "libsxsmsxml.a"
  "libsxsmsxml.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/sxsmsxml.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
