# Fails unless LIBRARY exports exactly the load hooks, the native methods of java/ and the functions
# of include/, and needs nothing but the C and C++ runtimes.
set(expected JNI_OnLoad JNI_OnUnload)

file(GLOB_RECURSE classes "${ROOT}/java/*.java")
foreach(class IN LISTS classes)
  get_filename_component(name "${class}" NAME_WE)
  file(READ "${class}" text)
  string(REGEX MATCHALL "static native [^(]+" methods "${text}")
  list(TRANSFORM methods REPLACE ".* " "Java_com_corvane_android_vopa_vision_${name}_")
  list(APPEND expected ${methods})
endforeach()

file(READ "${ROOT}/include/vopa/vopa_vision_image_sequence_stabilization.h" text)
string(REGEX MATCHALL "vopa_vision_image_sequence_stabilization_[A-Za-z]+" functions "${text}")
list(APPEND expected ${functions})

execute_process(COMMAND "${NM}" --dynamic --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^ \n]+\n" exported "${text}")
list(TRANSFORM exported STRIP)

list(SORT expected)
list(SORT exported)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "The library exports\n${exported}\ninstead of\n${expected}")
endif()

execute_process(COMMAND "${OBJDUMP}" --private-headers "${LIBRARY}"
  OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${text}")
set(foreign ${needed})
list(FILTER foreign EXCLUDE REGEX
  " (ld-linux[^.]*|lib(c|m|pthread|gcc_s|unwind|stdc[+][+]|c[+][+]|c[+][+]abi))[.]so")
if(foreign OR NOT needed)
  message(FATAL_ERROR "The library's list of what it needs is\n${needed}")
endif()
