# Installing and packaging. On POSIX systems `cmake --install` puts the program, its manual page
# (compressed) and its bash completion in place, and CPack makes a Debian package of them; for
# Windows, CPack makes a zip of the program, a README for Windows users and the manual page as
# plain text. The version everywhere is the project's.

include(GNUInstallDirs)
# The directories made by an install are as a package's are, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(tolvenar_texts ${CMAKE_CURRENT_LIST_DIR}/package_text.cmake)
set(tolvenar_manual ${PROJECT_SOURCE_DIR}/doc/tolvenar.1)
set(tolvenar_packaging ${PROJECT_SOURCE_DIR}/packaging)

if(WIN32)
  # The texts need groff, which only the packaging needs: without it they are left out of the
  # build, and the zip refuses to be made without them.
  find_program(TOLVENAR_GROFF groff)
  set(windows_texts ${CMAKE_BINARY_DIR}/windows/README.txt ${CMAKE_BINARY_DIR}/windows/tolvenar.txt)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/windows/README.txt
    COMMAND ${CMAKE_COMMAND} -D MODE=text -D INPUT=${tolvenar_packaging}/README-windows.txt
      -D OUTPUT=${CMAKE_BINARY_DIR}/windows/README.txt -D VERSION=${PROJECT_VERSION} -P ${tolvenar_texts}
    DEPENDS ${tolvenar_packaging}/README-windows.txt ${tolvenar_texts}
    COMMENT "README for Windows users" VERBATIM)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/windows/tolvenar.txt
    COMMAND ${CMAKE_COMMAND} -D MODE=manual-text -D INPUT=${tolvenar_manual}
      -D OUTPUT=${CMAKE_BINARY_DIR}/windows/tolvenar.txt -D VERSION=${PROJECT_VERSION}
      -D GROFF=${TOLVENAR_GROFF} -P ${tolvenar_texts}
    DEPENDS ${tolvenar_manual} ${tolvenar_texts}
    COMMENT "The manual page as text for Windows users" VERBATIM)
  if(TOLVENAR_GROFF)
    add_custom_target(tolvenar_windows_texts ALL DEPENDS ${windows_texts})
  else()
    message(STATUS "groff not found: the texts of the Windows zip are left out (scripts/prerequisites package)")
  endif()

  install(TARGETS tolvenar RUNTIME DESTINATION .)
  install(FILES ${windows_texts} DESTINATION . OPTIONAL)
  install(CODE "
    foreach(text README.txt tolvenar.txt)
      if(NOT EXISTS \"${CMAKE_BINARY_DIR}/windows/\${text}\")
        message(FATAL_ERROR \"\${text} is not built: groff is needed (scripts/prerequisites package)\")
      endif()
    endforeach()")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  find_program(TOLVENAR_GZIP gzip REQUIRED)
  set(TOLVENAR_PACKAGE_CONTACT "tolvenar developers <tolvenar@example.org>"
    CACHE STRING "The Debian package's maintainer, a name and an address")
  # The Debian revision: the first packaging of each version.
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(package_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
  set(manual_page ${CMAKE_BINARY_DIR}/packaging/tolvenar.1.gz)
  set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
  add_custom_command(OUTPUT ${manual_page}
    COMMAND ${CMAKE_COMMAND} -D MODE=manual -D INPUT=${tolvenar_manual} -D OUTPUT=${manual_page}
      -D VERSION=${PROJECT_VERSION} -D GZIP=${TOLVENAR_GZIP} -P ${tolvenar_texts}
    DEPENDS ${tolvenar_manual} ${tolvenar_texts}
    COMMENT "The manual page, compressed" VERBATIM)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -D MODE=changelog -D OUTPUT=${changelog} -D VERSION=${package_version}
      -D MAINTAINER=${TOLVENAR_PACKAGE_CONTACT} -D GZIP=${TOLVENAR_GZIP} -P ${tolvenar_texts}
    DEPENDS ${tolvenar_texts}
    COMMENT "The Debian package's changelog" VERBATIM)
  add_custom_target(tolvenar_packaging_texts ALL DEPENDS ${manual_page} ${changelog})

  install(TARGETS tolvenar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The compiler's version strings in .comment serve no one, and strip leaves them; Debian's own
  # packages carry none.
  if(CMAKE_OBJCOPY)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tolvenar\" COMMAND_ERROR_IS_FATAL ANY)")
  endif()
  install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${tolvenar_packaging}/tolvenar.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tolvenar)
  install(FILES ${tolvenar_packaging}/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_CONTACT ${TOLVENAR_PACKAGE_CONTACT})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_PACKAGE_DESCRIPTION
"tolvenar asks for the transmit frequency of a cellular radio channel in MHz
and shows its band, the frequency on the 30 kHz channel raster, the receive
frequency 45 MHz below it, the channel's global number and its cell and channel
number in its band's table. With standard input and output redirected it is a
batch tool, and from its arguments it answers in tab-separated lines for
scripts.")
endif()

set(CPACK_PACKAGE_NAME tolvenar)
set(CPACK_PACKAGE_VENDOR "The tolvenar developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "identify a cellular telephone channel from its transmit frequency")
set(CPACK_STRIP_FILES ON)
include(CPack)
