# Run by cpack on the staged tree before the Debian package is made: manual
# pages compressed as Debian does (gzip -n -9, no name or time stamp, so the
# package is reproducible), /usr/share/doc/lorvan with the copyright file and
# the packaging changelog, and the lintian overrides.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}")
  message(FATAL_ERROR "staged tree not found under ${stage}")
endif()
set(usr "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}")

file(GLOB_RECURSE manPages "${usr}/share/man/*.[1-9]")
foreach(page IN LISTS manPages)
  execute_process(COMMAND gzip -n -9 -f "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${page}")
  endif()
endforeach()

set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(MAKE_DIRECTORY "${doc}")
file(COPY "${CPACK_LORVAN_COPYRIGHT}" DESTINATION "${doc}" FILE_PERMISSIONS ${readable})
file(COPY "${CPACK_LORVAN_CHANGELOG}" DESTINATION "${doc}" FILE_PERMISSIONS ${readable})
execute_process(COMMAND gzip -n -9 -f "${doc}/changelog.Debian" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on the changelog")
endif()

# The one lintian finding that is a choice, not a fault, with its reason.
set(overrides "${usr}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
configure_file("${CPACK_LORVAN_OVERRIDES}" "${overrides}/${CPACK_PACKAGE_NAME}" COPYONLY)
file(CHMOD "${overrides}/${CPACK_PACKAGE_NAME}" PERMISSIONS ${readable})
