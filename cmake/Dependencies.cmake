# The real libraries the foundation layer and the library stand on.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser)
find_package(OpenSSL 3.0 REQUIRED)

# libcups ships no pkg-config file on Debian 12; cups-config tells its flags.
find_program(CUPS_CONFIG cups-config REQUIRED)
execute_process(COMMAND ${CUPS_CONFIG} --libs OUTPUT_VARIABLE _cups_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CUPS_CONFIG} --cflags OUTPUT_VARIABLE _cups_cflags OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CUPS_CONFIG} --serverbin OUTPUT_VARIABLE CUPS_SERVERBIN OUTPUT_STRIP_TRAILING_WHITESPACE)
add_library(PXCore::cups INTERFACE IMPORTED)
separate_arguments(_cups_libs UNIX_COMMAND "${_cups_libs}")
separate_arguments(_cups_cflags UNIX_COMMAND "${_cups_cflags}")
target_link_libraries(PXCore::cups INTERFACE ${_cups_libs})
target_compile_options(PXCore::cups INTERFACE ${_cups_cflags})
