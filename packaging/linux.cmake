# Desktop integration files, installation and the Debian package, for the GTK
# backend's application. Included by packaging/CMakeLists.txt, whose folder and
# variables it uses.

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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Zelvo <desktop@zelvo.com.br>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/debian/postinst ${CMAKE_CURRENT_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
