# What every Lumora executable for Windows carries as resources: its application manifest,
# the Lumora icon (Explorer, the taskbar and the window's title bar show it) and version
# information (product, description, the project's version, copyright), which Explorer
# shows under Properties > Details.
#
# The icon file is drawn at build time by lumora-make-icon, the same drawing as the
# desktop's PNG icons (cmake/MakeIcon.cmake: built for the build machine in a cross build).
include(${PROJECT_SOURCE_DIR}/cmake/MakeIcon.cmake)

set(LUMORA_WINDOWS_ICON ${PROJECT_BINARY_DIR}/lumora.ico)
set(LUMORA_COPYRIGHT "Copyright (c) 2026 the Lumora authors")

add_custom_command(OUTPUT ${LUMORA_WINDOWS_ICON}
                   COMMAND ${LUMORA_MAKE_ICON} --ico ${LUMORA_WINDOWS_ICON}
                   DEPENDS ${LUMORA_MAKE_ICON_TARGET} ${LUMORA_MAKE_ICON}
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
