
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/app/FileOperations.cpp" "app/CMakeFiles/sxsapp.dir/FileOperations.cpp.obj" "gcc" "app/CMakeFiles/sxsapp.dir/FileOperations.cpp.obj.d"
  "/work/main/app/ManifestCatalogue.cpp" "app/CMakeFiles/sxsapp.dir/ManifestCatalogue.cpp.obj" "gcc" "app/CMakeFiles/sxsapp.dir/ManifestCatalogue.cpp.obj.d"
  "/work/main/app/MessageText.cpp" "app/CMakeFiles/sxsapp.dir/MessageText.cpp.obj" "gcc" "app/CMakeFiles/sxsapp.dir/MessageText.cpp.obj.d"
  "/work/main/app/SxsMender.cpp" "app/CMakeFiles/sxsapp.dir/SxsMender.cpp.obj" "gcc" "app/CMakeFiles/sxsapp.dir/SxsMender.cpp.obj.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/product/msxml/CMakeFiles/sxsmsxml.dir/DependInfo.cmake"
  "/work/main/build/product/app/CMakeFiles/sxsfolders.dir/DependInfo.cmake"
  "/work/main/build/product/errors/CMakeFiles/sxserrors.dir/DependInfo.cmake"
  "/work/main/build/product/logging/CMakeFiles/sxslogging.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
