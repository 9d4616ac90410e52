# Where xscreensaver finds lumora-saver: the program in bin, a link to it named "lumora"
# in xscreensaver's hack folder, its settings description in xscreensaver's config
# folder, and its manual page. With the prefix /usr these are the folders Debian's
# xscreensaver reads.
include(GNUInstallDirs)

install(TARGETS lumora-saver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/lumora.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/lumora-saver.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# A relative link, so the installed tree can be moved (DESTDIR, packages). The prefix is
# read when installing: `cmake --install --prefix` may differ from the configured one.
file(RELATIVE_PATH LUMORA_SAVER_LINK_TARGET "/prefix/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver"
     "/prefix/${CMAKE_INSTALL_BINDIR}/lumora-saver")
install(CODE "
  set(hack_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver\")
  file(MAKE_DIRECTORY \"\${hack_dir}\")
  file(REMOVE \"\${hack_dir}/lumora\")
  file(CREATE_LINK \"${LUMORA_SAVER_LINK_TARGET}\" \"\${hack_dir}/lumora\" SYMBOLIC)
  message(STATUS \"Installing: \${hack_dir}/lumora -> ${LUMORA_SAVER_LINK_TARGET}\")
")
