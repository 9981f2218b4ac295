# SPDX-License-Identifier: MIT
# Packages, by CPack from the install components: natively the Debian split, one .deb per
# component (libvelmora2: the library; libvelmora-dev: what a host is built with;
# velmora-cli: the command line), stripped, with the dependencies dpkg-shlibdeps finds;
# for Windows one zip of everything installed (the DLL, its import library, the header,
# velmora-cli.exe, the documents). After a build:
#   cpack --config <build>/CPackConfig.cmake -B <directory>
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "${VELMORA_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "${VELMORA_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_COMPONENTS_ALL runtime development cli)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_COMPONENT_CLI_DEPENDS runtime)
# Each package depends on the very release of the library package it was built with.

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Spanish text pre-processor for text-to-speech engines")
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  set(CPACK_PACKAGE_FILE_NAME velmora-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  # Each description's first line is the package's synopsis.
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvelmora${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
      "Spanish text pre-processor for text-to-speech engines: the shared library\nFinds words and sentence ends in Spanish text, turns embedded control codes into\ntags and cuts the text into chunks for a speech engine.")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvelmora-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
      "Spanish text pre-processor for text-to-speech engines: development files\nThe header, the static library, the CMake package, the pkg-config file and the\nintegration guide.")
  set(CPACK_DEBIAN_CLI_PACKAGE_NAME velmora-cli)
  # Debian wants the licence of every package as /usr/share/doc/<package>/copyright. Only
  # an installation by component, as the packages make, gets these copies.
  foreach(component ${CPACK_COMPONENTS_ALL})
    string(TOUPPER ${component} upper)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE RENAME copyright
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
  set(CPACK_DEBIAN_CLI_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_CLI_DESCRIPTION
      "Spanish text pre-processor for text-to-speech engines: command line\nvelmora-cli shows what the module makes of a text, as JSON for scripts, and\nconverts SSML and speaks through espeak-ng.")
endif()
include(CPack)
