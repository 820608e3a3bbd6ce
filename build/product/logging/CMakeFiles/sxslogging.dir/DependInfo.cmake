
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/logging/LogStubs.cpp" "logging/CMakeFiles/sxslogging.dir/LogStubs.cpp.obj" "gcc" "logging/CMakeFiles/sxslogging.dir/LogStubs.cpp.obj.d"
  "/work/main/logging/Registry.cpp" "logging/CMakeFiles/sxslogging.dir/Registry.cpp.obj" "gcc" "logging/CMakeFiles/sxslogging.dir/Registry.cpp.obj.d"
  "/work/main/logging/TextConversion.cpp" "logging/CMakeFiles/sxslogging.dir/TextConversion.cpp.obj" "gcc" "logging/CMakeFiles/sxslogging.dir/TextConversion.cpp.obj.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
