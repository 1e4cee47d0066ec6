# vopa_add_module(<folder> [USES <module>...])
#
# Makes the static library vopa_<name> of the sources in and below a folder of src/, where <name> is
# the folder's last component, and records the folder so that tests/ can mirror it.
function(vopa_add_module folder)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" USES)
  cmake_path(GET folder FILENAME name)
  list(TRANSFORM ARG_USES PREPEND vopa_)

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(sources)
    add_library(vopa_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(vopa_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(vopa_${name} ${scope} "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(vopa_${name} ${scope} ${ARG_USES})
  set_property(GLOBAL APPEND PROPERTY VOPA_MODULE_FOLDERS ${folder})
endfunction()
