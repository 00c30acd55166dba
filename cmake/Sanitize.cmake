# Build options for checking the code while it runs.
#
# TAVRO_WARNINGS_AS_ERRORS: -Werror, so that a second compiler's warnings stay at zero too.
#
# TAVRO_SANITIZE: AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer.
# Undefined behaviour aborts instead of printing and going on, so a test that hits it fails.
# The run-time options and the suppressions for third-party libraries live in
# cmake/sanitize/ and are set by scripts/sanitize.
#
# TAVRO_FUZZ: builds the libFuzzer targets in fuzz/ (clang only). The rest of the project is
# built with the fuzzer's coverage instrumentation and the same sanitizers, so that a finding
# in any layer below a reader is reported where it happens.
option(TAVRO_SANITIZE "Build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TAVRO_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)
option(TAVRO_WARNINGS_AS_ERRORS "Fail the build on any compiler warning" OFF)

if(TAVRO_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

if(TAVRO_SANITIZE OR TAVRO_FUZZ)
  set(tavro_sanitizers address,undefined)
  add_compile_options(-fsanitize=${tavro_sanitizers} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${tavro_sanitizers})
endif()

if(TAVRO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TAVRO_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++ "
                        "-DCMAKE_C_COMPILER=clang")
  endif()
  # Coverage feedback for every object; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()
