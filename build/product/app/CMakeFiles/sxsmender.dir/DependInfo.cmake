
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  "RC"
  )
# The set of files for implicit dependencies of each language:
set(CMAKE_DEPENDS_CHECK_RC
  "/work/main/app/SxsMender.rc" "/work/main/build/product/app/CMakeFiles/sxsmender.dir/SxsMender.rc.res"
  )

# Preprocessor definitions for this target.
set(CMAKE_TARGET_DEFINITIONS_RC
  "NOMINMAX"
  "WIN32_LEAN_AND_MEAN"
  "WINVER=0x0501"
  "_WIN32_WINNT=0x0501"
  )

# The include file search paths:
set(CMAKE_RC_TARGET_INCLUDE_PATH
  "/work/main/app"
  "app"
  "/work/main/msxml"
  "/work/main/logging"
  "/work/main/errors"
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/app/Main.cpp" "app/CMakeFiles/sxsmender.dir/Main.cpp.obj" "gcc" "app/CMakeFiles/sxsmender.dir/Main.cpp.obj.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/product/app/CMakeFiles/sxsapp.dir/DependInfo.cmake"
  "/work/main/build/product/msxml/CMakeFiles/sxsmsxml.dir/DependInfo.cmake"
  "/work/main/build/product/app/CMakeFiles/sxsfolders.dir/DependInfo.cmake"
  "/work/main/build/product/errors/CMakeFiles/sxserrors.dir/DependInfo.cmake"
  "/work/main/build/product/logging/CMakeFiles/sxslogging.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
