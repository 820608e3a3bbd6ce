
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/errors/ErrorStubs.cpp" "errors/CMakeFiles/sxserrors.dir/ErrorStubs.cpp.obj" "gcc" "errors/CMakeFiles/sxserrors.dir/ErrorStubs.cpp.obj.d"
  "/work/main/errors/SystemErrorText.cpp" "errors/CMakeFiles/sxserrors.dir/SystemErrorText.cpp.obj" "gcc" "errors/CMakeFiles/sxserrors.dir/SystemErrorText.cpp.obj.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/product/logging/CMakeFiles/sxslogging.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
