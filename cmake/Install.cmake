# Installing the game like any other on the system: the program where the
# system keeps games (/usr/games on Debian), its desktop entry, icons in the
# hicolor theme, AppStream metainfo with screenshots, the type of replay
# files (shared-mime-info), a manual page, the
# licence, and the marker that tells the program it is an installed copy
# (its settings then live in the player's own folder). Then the Debian
# package CPack makes from the same rules, with the Debian copyright file
# and changelog in place of the licence (those two are the package's alone).
include(GNUInstallDirs)

set(MIRELVON_APP_ID "org.mirelvon.Mirelvon")
set(MIRELVON_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# Debian (and the file system hierarchy it follows) keeps games in
# /usr/games and /usr/local/games; under any other prefix, a home folder say,
# the program goes with the others into bin.
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$")
  set(mirelvon_default_bindir games)
else()
  set(mirelvon_default_bindir ${CMAKE_INSTALL_BINDIR})
endif()
set(MIRELVON_INSTALL_BINDIR ${mirelvon_default_bindir}
    CACHE STRING "Folder of the installed game program, under the install prefix")
set(MIRELVON_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/mirelvon)

# The program finds its marker by the way from its own folder to the data
# folder, fixed here: any prefix, DESTDIR staging and moved trees keep it.
function(mirelvon_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
mirelvon_full_path(mirelvon_full_bindir ${MIRELVON_INSTALL_BINDIR})
mirelvon_full_path(mirelvon_full_datadir ${MIRELVON_INSTALL_DATADIR})
file(RELATIVE_PATH mirelvon_marker_from_bin ${mirelvon_full_bindir}
     ${mirelvon_full_datadir}/installed)
# The manual page names the marker where this build installs it.
set(MIRELVON_MARKER_PATH ${mirelvon_full_datadir}/installed)
target_compile_definitions(mirelvon PRIVATE
                           MIRELVON_INSTALLED_MARKER="${mirelvon_marker_from_bin}")

# The game has no public home yet: the web address and the maintainer's mail
# use the reserved name mirelvon.invalid until whoever publishes it sets them.
set(MIRELVON_PACKAGE_MAINTAINER "Mirelvon team <packages@mirelvon.invalid>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")
# The game's web address: the copyright file's Source, and where the
# screenshots are published (AppStream wants them as web addresses; the
# pictures themselves are in packaging/screenshots/, taken by the install
# test).
set(MIRELVON_WEB_URL "https://mirelvon.invalid"
    CACHE STRING "The game's web address: its source and its screenshots (AppStream metainfo)")

# The release date, the metainfo's releases and the Debian changelog, all
# from packaging/releases.txt.
include(${CMAKE_SOURCE_DIR}/cmake/Releases.cmake)

# --- files generated from the sources ---------------------------------------
set(mirelvon_gen ${CMAKE_BINARY_DIR}/packaging)
configure_file(${MIRELVON_PACKAGING_DIR}/linux/${MIRELVON_APP_ID}.metainfo.xml.in
               ${mirelvon_gen}/${MIRELVON_APP_ID}.metainfo.xml @ONLY)
file(CONFIGURE OUTPUT ${mirelvon_gen}/changelog CONTENT "@MIRELVON_DEBIAN_CHANGELOG@" @ONLY)
configure_file(${MIRELVON_PACKAGING_DIR}/linux/copyright.in ${mirelvon_gen}/copyright @ONLY)
configure_file(${MIRELVON_PACKAGING_DIR}/linux/mirelvon.6.in ${mirelvon_gen}/mirelvon.6 @ONLY)
# Manual pages and the changelog are kept compressed, as Debian wants them:
# at the highest level and without a time stamp, so builds are repeatable.
find_program(MIRELVON_GZIP gzip REQUIRED)
foreach(doc changelog mirelvon.6)
  execute_process(COMMAND ${MIRELVON_GZIP} -9nc ${mirelvon_gen}/${doc}
                  OUTPUT_FILE ${mirelvon_gen}/${doc}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# --- the install rules --------------------------------------------------------
install(TARGETS mirelvon RUNTIME DESTINATION ${MIRELVON_INSTALL_BINDIR})
install(FILES ${MIRELVON_PACKAGING_DIR}/linux/${MIRELVON_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${mirelvon_gen}/${MIRELVON_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Replay files are known to the desktop by their type, which the menu entry
# opens: a double-click on one watches the run.
install(FILES ${MIRELVON_PACKAGING_DIR}/linux/${MIRELVON_APP_ID}.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${MIRELVON_PACKAGING_DIR}/icons/mirelvon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${MIRELVON_APP_ID}.svg)
foreach(px 16 24 32 48 64 128 256)
  install(FILES ${MIRELVON_PACKAGING_DIR}/icons/mirelvon-${px}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${px}x${px}/apps
          RENAME ${MIRELVON_APP_ID}.png)
endforeach()
install(FILES ${MIRELVON_PACKAGING_DIR}/linux/installed DESTINATION ${MIRELVON_INSTALL_DATADIR})
install(FILES ${mirelvon_gen}/mirelvon.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The licence goes with every copy of the program. The documents' folder is
# named after the program, as Debian names it after the package.
set(mirelvon_docdir ${CMAKE_INSTALL_DATADIR}/doc/mirelvon)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${mirelvon_docdir})

# --- the Debian package ---------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirelvon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Mirelvon team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard arcade game: steer a drifting dot to the goal")
set(CPACK_PACKAGE_DESCRIPTION
    "You steer a dot that never stops moving: every arrow key press changes its
velocity by one pixel per tick, so it drifts with inertia and only
counter-thrust brakes it. Red walls end the attempt, the lime stretch on the
right edge clears the stage, and the dot leaves a black trail.

Four layout modes (Normal, Cross, Maze and Random), runs from any stage up to
the final one, and a five-place ranking with arcade name entry.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MIRELVON_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from the program itself; the font is loaded
# by name at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-ipafont-gothic)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package's own documents, put into the staged tree just before the .deb
# is made (cmake/DebianPackage.cmake): the copyright file in Debian's format
# takes the place of the licence, and the changelog joins it. The program
# loses the sections Debian's strip removes too.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DebianPackage.cmake)
set(CPACK_MIRELVON_DOCDIR ${mirelvon_docdir})
set(CPACK_MIRELVON_PROGRAM ${MIRELVON_INSTALL_BINDIR}/mirelvon)
set(CPACK_MIRELVON_DEBIAN_DOCS ${mirelvon_gen}/copyright ${mirelvon_gen}/changelog.gz)
set(CPACK_MIRELVON_STRIP ${CMAKE_STRIP})
include(CPack)
