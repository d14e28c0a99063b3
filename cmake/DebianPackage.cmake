# Run by CPack in the staged tree of the Debian package, before the .deb is
# made: what a Debian package has that an installation from the sources
# does not.
# - /usr/share/doc/mirelvon holds the copyright file in Debian's format (the
#   licence's text is in it) and the Debian changelog, instead of LICENSE.
# - The program loses the .comment and .note sections, as Debian's own
#   packaging tools strip programs (CPack's strip leaves them).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(docdir ${root}/${CPACK_MIRELVON_DOCDIR})
if(NOT EXISTS ${docdir}/LICENSE)
  message(FATAL_ERROR "no licence in the staged tree at ${docdir}")
endif()
file(REMOVE ${docdir}/LICENSE)
file(COPY ${CPACK_MIRELVON_DEBIAN_DOCS} DESTINATION ${docdir}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
execute_process(COMMAND ${CPACK_MIRELVON_STRIP} --remove-section=.comment --remove-section=.note
                        ${root}/${CPACK_MIRELVON_PROGRAM}
                COMMAND_ERROR_IS_FATAL ANY)
