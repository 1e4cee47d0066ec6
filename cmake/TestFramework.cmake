# An installed GoogleTest serves only the system's own processor and standard library.
set(VOPA_GOOGLETEST_SOURCES "" CACHE PATH "Build GoogleTest from here instead of finding it")

if(VOPA_GOOGLETEST_SOURCES)
  set(INSTALL_GTEST OFF CACHE BOOL "")
  add_subdirectory("${VOPA_GOOGLETEST_SOURCES}" googletest EXCLUDE_FROM_ALL)
  foreach(library gtest gtest_main gmock)
    target_compile_options(${library} PRIVATE -w -O1)
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
