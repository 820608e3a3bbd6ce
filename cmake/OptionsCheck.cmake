# sxs_check_options(<directory>): stops the configuration when a target that
# compiles or links, in <directory> or below, does not link sxs_options; such
# a target would build without the definitions, warnings and static runtime
# of the other targets.
function(sxs_check_options directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(NOT sxs_options IN_LIST libraries)
        message(FATAL_ERROR "${target} (${directory}) does not link sxs_options")
      endif()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    sxs_check_options(${subdirectory})
  endforeach()
endfunction()
