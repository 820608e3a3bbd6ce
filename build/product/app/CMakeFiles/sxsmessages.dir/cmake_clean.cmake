file(REMOVE_RECURSE
  "CMakeFiles/sxsmessages"
  "MSG00409.bin"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/sxsmessages.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
