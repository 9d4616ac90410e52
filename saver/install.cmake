# Where xscreensaver finds lumora-saver: the program beside lumora (games, or bin where
# the desktop files are not built), a link to it named "lumora" in xscreensaver's hack
# folder, its settings description in xscreensaver's config folder, and its manual page;
# and the command that lists it in a user's ~/.xscreensaver, with its manual page.
# With the prefix /usr these are the folders Debian's xscreensaver reads; the package
# scripts/package.sh makes carries them too.
include(GNUInstallDirs)

if(DEFINED LUMORA_INSTALL_GAMESDIR)
  set(LUMORA_SAVER_DIR ${LUMORA_INSTALL_GAMESDIR})
else()
  set(LUMORA_SAVER_DIR ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS lumora-saver RUNTIME DESTINATION ${LUMORA_SAVER_DIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/lumora.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/lumora-add-to-xscreensaver DESTINATION ${LUMORA_SAVER_DIR})
# The manual page carries the project's version and release date; compressed as the
# package's other manual pages are, where the desktop files are built.
foreach(page lumora-saver.6 lumora-add-to-xscreensaver.1)
  string(REGEX REPLACE ".*\\." "" section ${page})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${page}.in ${CMAKE_CURRENT_BINARY_DIR}/${page} @ONLY)
  if(COMMAND lumora_gzip)
    lumora_gzip(${CMAKE_CURRENT_BINARY_DIR}/${page} ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
    list(APPEND LUMORA_SAVER_MANUALS ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  else()
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endif()
endforeach()
if(LUMORA_SAVER_MANUALS)
  add_custom_target(lumora_saver_manual ALL DEPENDS ${LUMORA_SAVER_MANUALS})
endif()

# A relative link, so the installed tree can be moved (DESTDIR, packages). The prefix is
# read when installing: `cmake --install --prefix` may differ from the configured one.
file(RELATIVE_PATH LUMORA_SAVER_LINK_TARGET "/prefix/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver"
     "/prefix/${LUMORA_SAVER_DIR}/lumora-saver")
install(CODE "
  set(hack_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver\")
  file(MAKE_DIRECTORY \"\${hack_dir}\")
  file(REMOVE \"\${hack_dir}/lumora\")
  file(CREATE_LINK \"${LUMORA_SAVER_LINK_TARGET}\" \"\${hack_dir}/lumora\" SYMBOLIC)
  message(STATUS \"Installing: \${hack_dir}/lumora -> ${LUMORA_SAVER_LINK_TARGET}\")
  # In install_manifest.txt beside the files, so what removes those removes the link too.
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver/lumora\")
")
