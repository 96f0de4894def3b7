# GoogleTest and GoogleMock for the tests, as the targets GTest::gtest,
# GTest::gtest_main and GTest::gmock.
#
# Debian's libgtest is built with libstdc++, so a build against another standard
# library (the `portable` preset: libc++) cannot link it. Such a build names the
# sources of Debian's googletest package instead, and GoogleTest is built with
# the project's compiler and flags:
#   -DZELVO_GTEST_SOURCE_DIR=/usr/src/googletest
set(ZELVO_GTEST_SOURCE_DIR "" CACHE PATH
    "Build GoogleTest from these sources (e.g. /usr/src/googletest) instead of using the installed libraries")

if(NOT ZELVO_GTEST_SOURCE_DIR)
  find_package(GTest REQUIRED)
  return()
endif()

if(NOT EXISTS ${ZELVO_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "ZELVO_GTEST_SOURCE_DIR: no GoogleTest sources in '${ZELVO_GTEST_SOURCE_DIR}' (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "Install GoogleTest with the project" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "Build GoogleMock" FORCE)
# SYSTEM: the project's warnings stop at GoogleTest's headers; EXCLUDE_FROM_ALL:
# only the libraries the tests link are built.
add_subdirectory(${ZELVO_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# GoogleTest's own sources are not held to the project's warnings.
foreach(gtest_target gtest gtest_main gmock gmock_main)
  target_compile_options(${gtest_target} PRIVATE -w)
endforeach()
