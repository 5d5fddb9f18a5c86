# Installing like a desktop program, and the Debian package.
#
# The executable and tips.txt share one folder of their own, because the
# program looks for tips.txt next to its real file; bin/ holds a link to it
# (CORVALA_PROGRAM_DIR, set in the top CMakeLists.txt: the program knows it is
# installed by that folder, and then keeps its options per user only). The
# desktop entry, the icons and the MIME type put the program into the
# desktop's application menu and let a file manager open setup files with it.

# tips.txt next to the executable in the build tree, so it runs from there.
add_custom_target(corvala_tips
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          ${PROJECT_SOURCE_DIR}/assets/tips.txt $<TARGET_FILE_DIR:corvala>/tips.txt
  COMMENT "Copying tips.txt next to the program")
add_dependencies(corvala corvala_tips)

# The manual page, compressed as Debian's policy asks (-n: no name or time
# inside, so every build makes the same bytes).
set(CORVALA_MAN_PAGE ${PROJECT_BINARY_DIR}/corvala.1.gz)
add_custom_command(
  OUTPUT ${CORVALA_MAN_PAGE}
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/docs/corvala.1 > ${CORVALA_MAN_PAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/corvala.1
  COMMENT "Compressing the manual page")
add_custom_target(corvala_man ALL DEPENDS ${CORVALA_MAN_PAGE})

install(TARGETS corvala RUNTIME DESTINATION ${CORVALA_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/tips.txt DESTINATION ${CORVALA_PROGRAM_DIR})

# A relative link, so it stays right under any prefix and in the package.
file(CREATE_LINK ../${CORVALA_PROGRAM_DIR}/corvala ${PROJECT_BINARY_DIR}/corvala-link SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/corvala-link DESTINATION bin RENAME corvala)

install(FILES ${PROJECT_SOURCE_DIR}/assets/corvala.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/corvala.metainfo.xml DESTINATION share/metainfo
        RENAME org.corvala.Corvala.metainfo.xml)
install(FILES ${PROJECT_SOURCE_DIR}/assets/corvala-mime.xml DESTINATION share/mime/packages
        RENAME corvala.xml)
install(FILES ${CORVALA_MAN_PAGE} DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/assets/copyright DESTINATION share/doc/corvala)
install(FILES ${PROJECT_SOURCE_DIR}/assets/corvala.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/assets/pictures/icon.png
        DESTINATION share/icons/hicolor/32x32/apps RENAME corvala.png)
foreach(size IN LISTS CORVALA_ICON_SIZES)
  install(FILES ${PROJECT_BINARY_DIR}/assets/pictures/icon-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME corvala.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvala)
set(CPACK_PACKAGE_VENDOR "Corvala developers")
set(CPACK_PACKAGE_CONTACT "Corvala developers <developers@corvala.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvala developers <developers@corvala.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://corvala.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MIDI guitar retuner: alternate tunings without retuning")
set(CPACK_PACKAGE_DESCRIPTION
    "Takes the notes of a MIDI guitar, shifts each string by its own offset plus a capo amount, and sends them to a MIDI output or the built-in synthesizer. Records and plays Standard MIDI Files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_STRIP_FILES ON)
include(CPack)
