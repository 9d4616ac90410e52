# Where the build finds lumora-make-icon, the tool that draws Lumora's icons at build time:
# LUMORA_MAKE_ICON (the program to run) and LUMORA_MAKE_ICON_TARGET (what to depend on);
# and lumora-readme-texts, which writes the Windows zip's README.txt from the programs'
# usage texts: LUMORA_README_TEXTS and LUMORA_README_TEXTS_TARGET. A build that cannot run
# what it builds (a cross build for Windows, the browser build) builds those tools for the
# build machine first, in host-tools/ of its build folder.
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
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_tools} --target lumora-make-icon lumora-readme-texts
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${host_tools}/tools/icon/lumora-make-icon ${host_tools}/packaging/windows/lumora-readme-texts
    INSTALL_COMMAND "")
  set(LUMORA_MAKE_ICON ${host_tools}/tools/icon/lumora-make-icon)
  set(LUMORA_MAKE_ICON_TARGET lumora_host_make_icon)
  set(LUMORA_README_TEXTS ${host_tools}/packaging/windows/lumora-readme-texts)
  set(LUMORA_README_TEXTS_TARGET lumora_host_make_icon)
else()
  set(LUMORA_MAKE_ICON lumora-make-icon)
  set(LUMORA_MAKE_ICON_TARGET lumora-make-icon)
  set(LUMORA_README_TEXTS lumora-readme-texts)
  set(LUMORA_README_TEXTS_TARGET lumora-readme-texts)
endif()
