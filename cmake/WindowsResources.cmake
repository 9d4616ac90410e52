# What every Lumora executable for Windows carries as resources: its application manifest,
# the Lumora icon (Explorer, the taskbar and the window's title bar show it) and version
# information (product, description, the project's version, copyright), which Explorer
# shows under Properties > Details.
#
# The icon file is drawn at build time by lumora-make-icon, the same drawing as the
# desktop's PNG icons. A cross build cannot run what it builds, so it builds that one
# tool for the build machine first, in host-tools/ of its build folder.

set(LUMORA_WINDOWS_ICON ${PROJECT_BINARY_DIR}/lumora.ico)
set(LUMORA_COPYRIGHT "Copyright (c) 2026 the Lumora authors")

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
  set(make_icon ${host_tools}/tools/icon/lumora-make-icon)
  set(make_icon_target lumora_host_make_icon)
else()
  set(make_icon lumora-make-icon)
  set(make_icon_target lumora-make-icon)
endif()
add_custom_command(OUTPUT ${LUMORA_WINDOWS_ICON}
                   COMMAND ${make_icon} --ico ${LUMORA_WINDOWS_ICON}
                   DEPENDS ${make_icon_target} ${make_icon}
                   COMMENT "Drawing the Windows icon" VERBATIM)
add_custom_target(lumora_windows_icon DEPENDS ${LUMORA_WINDOWS_ICON})

# lumora_windows_resources(TARGET DESCRIPTION "text" MANIFEST file [FILE_NAME name]):
# gives the executable TARGET its manifest, the icon and version information with
# DESCRIPTION as what the file is (Task Manager names the running program by it).
# FILE_NAME is the file's name as built (default TARGET.exe).
function(lumora_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;MANIFEST;FILE_NAME" "")
  if(NOT arg_DESCRIPTION OR NOT arg_MANIFEST)
    message(FATAL_ERROR "lumora_windows_resources(${target}) needs DESCRIPTION and MANIFEST")
  endif()
  if(NOT arg_FILE_NAME)
    set(arg_FILE_NAME ${target}${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(LUMORA_RC_NAME ${target})
  set(LUMORA_RC_FILE_NAME ${arg_FILE_NAME})
  set(LUMORA_RC_DESCRIPTION ${arg_DESCRIPTION})
  set(LUMORA_RC_MANIFEST ${arg_MANIFEST})
  # The four numbers Windows keeps of a version: the project's three, then 0.
  set(LUMORA_RC_VERSION_NUMBERS "")
  foreach(part MAJOR MINOR PATCH)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      string(APPEND LUMORA_RC_VERSION_NUMBERS "0,")
    else()
      string(APPEND LUMORA_RC_VERSION_NUMBERS "${PROJECT_VERSION_${part}},")
    endif()
  endforeach()
  string(APPEND LUMORA_RC_VERSION_NUMBERS "0")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${arg_MANIFEST} ${LUMORA_WINDOWS_ICON})
  add_dependencies(${target} lumora_windows_icon)
endfunction()
