# Installing the viewer like any Unix program (the binary and its manual page
# under the prefix), and the Debian package built from the same install rules.
include(GNUInstallDirs)

install(TARGETS lorvan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page with the project's version on its .TH line, made in the build tree.
configure_file(${PROJECT_SOURCE_DIR}/docs/lorvan.1.in ${PROJECT_BINARY_DIR}/docs/lorvan.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/docs/lorvan.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's hardening for the one installed binary: read-only relocations.
target_link_options(lorvan PRIVATE -Wl,-z,relro -Wl,-z,now)

set(LORVAN_MAINTAINER "LORVAN-ontwikkelaars <lorvan@example.org>" CACHE STRING
  "Maintainer of the Debian package, as Name <address>")
set(LORVAN_DEBIAN_RELEASE 1)
set(LORVAN_DEBIAN_VERSION ${PROJECT_VERSION}-${LORVAN_DEBIAN_RELEASE})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
  ${PROJECT_BINARY_DIR}/packaging/changelog.Debian @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lorvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${LORVAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LORVAN_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build is packaged for the machine it was built for, not this one.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LORVAN_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# libc6 from the binary itself; ncursesw and the C++ runtime are linked in,
# only the terminfo database is needed at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ncurses-base (>= 6.1)")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bladert in de catalogus VORDANE.VDN op een tekstscherm")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "LORVAN toont het tekstbestand VORDANE.VDN van de huidige directory op een
scherm van 80 bij 25 tekens in de kleuren van een pc-tekstscherm. Het bladert
per regel en per bladzijde, springt naar een regelnummer, zoekt zonder op
hoofdletters te letten, rolt de tekst vanzelf en heeft een informatiescherm.
Het leest het bestand alleen en werkt ook met bestanden die veel groter zijn
dan het geheugen.")
# Debian's own layout, added to the staged tree only: the manual page
# compressed, the copyright file and the packaging changelog.
set(CPACK_LORVAN_COPYRIGHT ${CMAKE_CURRENT_LIST_DIR}/debian/copyright)
set(CPACK_LORVAN_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
set(CPACK_LORVAN_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_layout.cmake)
include(CPack)
