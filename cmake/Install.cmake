# What `cmake --install <build> --prefix <folder>` puts where: the program with its data set and
# application configuration in a folder of its own (the program reads them from its own folder),
# a link to it on the path, the desktop entry and the game's icon. The installed game writes only
# to the player's folders (settings, profiles, saved games, logs of a crash).
include(GNUInstallDirs)
set(petalis_home ${CMAKE_INSTALL_LIBDIR}/petalis)
install(TARGETS petalis_game RUNTIME DESTINATION ${petalis_home})
install(FILES ${PROJECT_BINARY_DIR}/main.pak DESTINATION ${petalis_home})
install(FILES ${PROJECT_BINARY_DIR}/config/config.cfg.xml DESTINATION ${petalis_home}/config)
install(FILES ${DATASET_DIR}/tree/data/images/icon.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME petalis.png)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/petalis.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# bin/petalis: a relative link, so the installed tree can be moved or staged with DESTDIR.
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(RELATIVE_PATH target \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
    \"\${CMAKE_INSTALL_PREFIX}/${petalis_home}/petalis\")
  file(CREATE_LINK \"\${target}\" \"\${bin}/petalis\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/petalis -> \${target}\")
")
