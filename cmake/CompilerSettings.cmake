set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

add_compile_options(-Wall -Wextra -Wshadow -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)  # Raised falsely inside std::string's operator+.
endif()
add_compile_options(-ffunction-sections -fdata-sections)
add_compile_options("-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")

# The same input gives the same output on x86-64 and ARM: nothing is fused unless the code says
# std::fma, and then the hardware does it. Nobody reads errno or the floating-point flags after
# arithmetic, and saying so lets loops vectorise without changing a result.
add_compile_options(-ffp-contract=off -fno-math-errno -fno-trapping-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND NOT ANDROID)
  add_compile_options(-mavx2 -mfma)
endif()

set(VOPA_SANITIZERS "" CACHE STRING "What to pass to -fsanitize=, such as address,undefined")
if(VOPA_SANITIZERS)
  add_compile_options(-fsanitize=${VOPA_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VOPA_SANITIZERS})
endif()
if(VOPA_BUILD_FUZZERS)
  # Tracing comparisons helps to guess the words of a text, but over pixels it only takes the time.
  add_compile_options(-fsanitize=fuzzer-no-link
    $<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,vopa_content>>:-fno-sanitize-coverage=trace-cmp>)
endif()
