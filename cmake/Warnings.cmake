# Warnings for the project's own targets.
function(pxcore_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # GCC 12 reports overlapping memcpy inside std::string's own inlined code at
  # -O3 (a false positive of -Wrestrict in libstdc++ headers, fixed in GCC 13).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(PXCORE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
