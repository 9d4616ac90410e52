# Where the build finds lumora-make-icon, the tool that draws Lumora's icons at build time:
# LUMORA_MAKE_ICON (the program to run) and LUMORA_MAKE_ICON_TARGET (what to depend on).
# A build that cannot run what it builds (a cross build for Windows, the browser build)
# builds that one tool for the build machine first, in host-tools/ of its build folder.
include_guard(GLOBAL)

if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(host_tools ${PROJECT_BINARY_DIR}/host-tools)
  # The build machine's own compilers and libraries: no toolchain file, no SDL. Always
  # asked to build, so a change to the drawing reaches the icon; unchanged, it costs a
  # glance, and the icon is not made again.
  ExternalProject_Add(lumora_host_make_icon
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_tools}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DLUMORA_BUILD_APP=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_tools} --target lumora-make-icon
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${host_tools}/tools/icon/lumora-make-icon
    INSTALL_COMMAND "")
  set(LUMORA_MAKE_ICON ${host_tools}/tools/icon/lumora-make-icon)
  set(LUMORA_MAKE_ICON_TARGET lumora_host_make_icon)
else()
  set(LUMORA_MAKE_ICON lumora-make-icon)
  set(LUMORA_MAKE_ICON_TARGET lumora-make-icon)
endif()
