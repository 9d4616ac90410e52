# lumora_install_prefixed(FILE DESTINATION [GZIP]): installs FILE into DESTINATION
# (below the prefix) with the folders it names filled in for the prefix it is installed
# to, which `cmake --install --prefix`, DESTDIR staging or CPack may choose long after
# configuring: @LUMORA_FULL_DATADIR@ and @LUMORA_FULL_LIBEXECDIR@. With GZIP it goes in
# compressed for good (gzip -9n: no name or time, the same text the same bytes).
function(lumora_install_prefixed file destination)
  cmake_parse_arguments(PARSE_ARGV 2 arg "GZIP" "" "")
  get_filename_component(name "${file}" NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  set(staged "${CMAKE_CURRENT_BINARY_DIR}/prefixed/${name}")
  set(gzip_step "")
  if(arg_GZIP)
    find_program(GZIP_PROGRAM gzip REQUIRED)
    set(gzip_step "
      execute_process(COMMAND \"${GZIP_PROGRAM}\" -9nf \"\${staged}\" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"cannot compress \${staged}\")
      endif()
      set(staged \"\${staged}.gz\")")
  endif()
  install(CODE "
    set(LUMORA_FULL_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
    set(LUMORA_FULL_LIBEXECDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}\")
    set(staged \"${staged}\")
    configure_file(\"${file}\" \"\${staged}\" @ONLY)
    ${gzip_step}
    file(INSTALL \"\${staged}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\")
  ")
endfunction()
