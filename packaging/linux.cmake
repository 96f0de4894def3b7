# The Linux desktop's files (desktop entry, AppStream metadata, icons, manual
# page), their installation and the Debian package. Included for the GTK backend.

# The date of this version's release, for the AppStream release entry, the
# Debian changelog and the manual page. Change it with the version.
set(ZELVO_RELEASE_DATE 2026-12-16)
set(ZELVO_PACKAGE_MAINTAINER "Zelvo <desktop@zelvo.com.br>")
execute_process(COMMAND date -u -R -d "${ZELVO_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE ZELVO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE date_status)
if(NOT date_status EQUAL 0)
  message(FATAL_ERROR "cannot write the release date ${ZELVO_RELEASE_DATE} in the changelog's form")
endif()

configure_file(${desktop_id}.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/${desktop_id}.desktop @ONLY)
configure_file(${desktop_id}.metainfo.xml.in ${CMAKE_CURRENT_BINARY_DIR}/${desktop_id}.metainfo.xml @ONLY)

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${desktop_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${desktop_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size_and_file "32x32;32x32.png" "128x128;128x128.png" "256x256;128x128@2x.png")
  list(GET size_and_file 0 size)
  list(GET size_and_file 1 file)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${desktop_id}.png)
endforeach()

# The manual page and, in the documentation folder, the changelog and the
# copyright file that Debian requires of every package. Manual pages and
# changelogs are installed compressed, without a time stamp in the gzip header
# so that two builds of one version make the same files.
find_program(ZELVO_GZIP gzip REQUIRED)
function(zelvo_compressed_copy template name)
  set(plain ${CMAKE_CURRENT_BINARY_DIR}/${name})
  configure_file(${template} ${plain} @ONLY)
  execute_process(COMMAND ${ZELVO_GZIP} -9 -n -c ${plain} OUTPUT_FILE ${plain}.gz RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot compress ${plain}")
  endif()
endfunction()
zelvo_compressed_copy(${PROJECT_NAME}.1.in ${PROJECT_NAME}.1)
zelvo_compressed_copy(debian/changelog.in debian/changelog)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Register the zelvo: scheme handler in the installed tree, so that
# `gio open zelvo://...` finds the application once the prefix's share folder
# is among the XDG data dirs. Package installs do the same in postinst. The
# data folder is worked out when the install runs, because
# `cmake --install --prefix` changes the prefix after configuration.
install(CODE "
  if(NOT DEFINED ENV{DESTDIR} OR \"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(zelvo_datadir \"${CMAKE_INSTALL_DATADIR}\")
    if(NOT IS_ABSOLUTE \"\${zelvo_datadir}\")
      set(zelvo_datadir \"\${CMAKE_INSTALL_PREFIX}/\${zelvo_datadir}\")
    endif()
    find_program(update_desktop_database update-desktop-database)
    if(update_desktop_database)
      execute_process(COMMAND \${update_desktop_database} -q \"\${zelvo_datadir}/applications\")
    endif()
    find_program(gtk_update_icon_cache gtk-update-icon-cache)
    if(gtk_update_icon_cache)
      execute_process(COMMAND \${gtk_update_icon_cache} -q -t \"\${zelvo_datadir}/icons/hicolor\" ERROR_QUIET)
    endif()
  endif()
")

configure_file(debian/postinst.in ${CMAKE_CURRENT_BINARY_DIR}/debian/postinst @ONLY)
configure_file(debian/postinst.in ${CMAKE_CURRENT_BINARY_DIR}/debian/postrm @ONLY)

# What the package says of itself and how it is built; packaging/README.md
# tells why, and how lintian judges the result.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "painel da Zelvo numa janela própria do desktop")
# Lines of at most 80 columns: the package description is not wrapped for us.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "O app de desktop da Zelvo mostra o painel de zelvo.com.br numa janela própria"
  "e o liga ao desktop: o contador de não lidas aparece no ícone do app, as"
  "notificações do painel viram notificações do sistema e os links que saem do"
  "painel abrem no navegador padrão. O back-office abre numa segunda janela, um"
  "ícone na bandeja mantém o app ao alcance e links zelvo:// abrem uma página"
  "do painel.")
set(CPACK_PACKAGE_CONTACT "${ZELVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian ships binaries without their symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/debian/postinst ${CMAKE_CURRENT_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
