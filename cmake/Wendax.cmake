# Shared build settings: warnings, PCRE, GoogleTest and the test helper.

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
endif()
if(WIN32)
  # Link the C and C++ runtimes statically so that the DLL and the test
  # programs import only system DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

# PCRE, classic 8-bit interface. Natively from Debian's libpcre3-dev; for the
# Windows target from the static build that scripts/build-pcre-mingw.sh makes
# (PCRE_ROOT points at its install prefix).
if(PCRE_ROOT)
  add_library(wendax_pcre STATIC IMPORTED GLOBAL)
  set_target_properties(wendax_pcre PROPERTIES
    IMPORTED_LOCATION "${PCRE_ROOT}/lib/libpcre.a"
    INTERFACE_INCLUDE_DIRECTORIES "${PCRE_ROOT}/include"
    INTERFACE_COMPILE_DEFINITIONS "PCRE_STATIC")
else()
  find_path(PCRE_INCLUDE_DIR pcre.h REQUIRED)
  find_library(PCRE_LIBRARY NAMES pcre REQUIRED)
  add_library(wendax_pcre UNKNOWN IMPORTED GLOBAL)
  set_target_properties(wendax_pcre PROPERTIES
    IMPORTED_LOCATION "${PCRE_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${PCRE_INCLUDE_DIR}")
endif()

# Who makes Wendax, as its programs' version resources name it.
set(WENDAX_COMPANY "Wendax")
set(WENDAX_COPYRIGHT "Copyright (C) 2026 the Wendax developers")

# wendax_version_resource(TARGET FILE_NAME DESCRIPTION VFT_APP|VFT_DLL)
# Gives a Windows program or library its version resource (win/version.rc.in):
# the project's version, the file name it ships under and what it is.
function(wendax_version_resource target file_name description file_type)
  set(WENDAX_RC_FILE_NAME ${file_name})
  set(WENDAX_RC_DESCRIPTION ${description})
  set(WENDAX_RC_FILE_TYPE ${file_type})
  get_filename_component(WENDAX_RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/win/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

macro(wendax_use_googletest)
  set(GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endmacro()

# wendax_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [TIMEOUT s])
# One test program per call, run by CTest as one test (under the cross
# emulator, Wine, when cross-compiling); with the fault switch when the build
# has WENDAX_FAULT_INJECTION=ON (src/platform/file_calls.h).
function(wendax_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gmock gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(WENDAX_FAULT_INJECTION)
    set_target_properties(${T_NAME} PROPERTIES WENDAX_FAULT_SWITCH ON)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
