# Where xscreensaver finds lumora-saver: the program beside lumora (games, or bin where
# the desktop files are not built), a link to it named "lumora" in xscreensaver's hack
# folder, its settings description in xscreensaver's config folder, and its manual page.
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
# The manual page carries the project's version and release date; compressed as the
# package's other manual pages are, where the desktop files are built.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/lumora-saver.6.in ${CMAKE_CURRENT_BINARY_DIR}/lumora-saver.6 @ONLY)
if(COMMAND lumora_gzip)
  lumora_gzip(${CMAKE_CURRENT_BINARY_DIR}/lumora-saver.6 ${CMAKE_CURRENT_BINARY_DIR}/lumora-saver.6.gz)
  add_custom_target(lumora_saver_manual ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/lumora-saver.6.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lumora-saver.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lumora-saver.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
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
