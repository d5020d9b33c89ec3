# Debian packages (cpack -G DEB, from a build configured with -DCMAKE_INSTALL_PREFIX=/usr):
#   orma-admin-consent                the program, its .desktop entry, icon, AppStream metainfo, man page
#   orma-admin-consent-browserwindow  the browser-window plugin, with the web engine in a package of its own
#   orma-cipher                       the cipher tool (Qt Core and libcrypto only) and its man page
#   liborma-controls-dev              the control library for other programs: static libraries, headers,
#                                     CMake package, Qt Designer plugin
#   liborma-controls-doc              the library's HTML API reference (the docs target)
# and a -dbgsym package with the debug symbols of each package that holds binaries. The program
# recommends the plugin: without it, sign-in goes through the system's default browser. Shared-library
# dependencies are found by dpkg-shlibdeps for each package; the rest are what the packages need at run
# time that no linked library names. lintian accepts every package without an error or a warning (the
# test debian_packages).
set(ORMA_PACKAGE_MAINTAINER "ORMA Software <packages@orma-software.example>" CACHE STRING
    "Maintainer of the Debian packages, \"Name <address>\": set it to the address that answers for the \
packages you publish")
if(NOT ORMA_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<> ]+@[^<> ]+\\.[^<> ]+>$")
    message(FATAL_ERROR "ORMA_PACKAGE_MAINTAINER must be \"Name <address>\"; it is \"${ORMA_PACKAGE_MAINTAINER}\"")
endif()

# component, package name
set(orma_packages
    program orma-admin-consent
    browserwindow orma-admin-consent-browserwindow
    cipher orma-cipher
    dev liborma-controls-dev)
if(TARGET docs)
    list(APPEND orma_packages doc liborma-controls-doc)
endif()

# What each package carries for Debian: the machine-readable copyright and the changelog, compressed
# without name or time stamp (gzip -9n), in /usr/share/doc/<package>; and lintian's overrides, each
# with its reason, in /usr/share/lintian/overrides/<package>.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND ORMA_GZIP)
    set(orma_debian_dir ${PROJECT_BINARY_DIR}/packaging)
    configure_file(packaging/debian/copyright.in ${orma_debian_dir}/copyright @ONLY)
    configure_file(${ORMA_DEBIAN_CHANGELOG} ${orma_debian_dir}/changelog.Debian @ONLY)
    add_custom_command(OUTPUT ${orma_debian_dir}/changelog.Debian.gz
        COMMAND ${ORMA_GZIP} -9nkf ${orma_debian_dir}/changelog.Debian
        DEPENDS ${orma_debian_dir}/changelog.Debian
        VERBATIM)
    add_custom_target(debian_changelog ALL DEPENDS ${orma_debian_dir}/changelog.Debian.gz)
    set(entries ${orma_packages})
    while(entries)
        list(POP_FRONT entries component package)
        install(FILES ${orma_debian_dir}/copyright ${orma_debian_dir}/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
        # The overrides of every package, then the package's own.
        file(READ packaging/debian/lintian-overrides overrides)
        if(EXISTS ${PROJECT_SOURCE_DIR}/packaging/debian/${package}.lintian-overrides)
            file(READ packaging/debian/${package}.lintian-overrides own)
            string(APPEND overrides "\n${own}")
        endif()
        file(WRITE ${orma_debian_dir}/lintian-overrides/${package} "${overrides}")
        install(FILES ${orma_debian_dir}/lintian-overrides/${package}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
    endwhile()
endif()
if(TARGET docs)
    # Present once the docs target has run; packaging checks that it has (OrmaDebianStaging.cmake).
    set(orma_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/liborma-controls-doc)
    install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html DESTINATION ${orma_doc_dir} COMPONENT doc OPTIONAL)
    # Registered with doc-base, which lists it in the system's documentation browsers.
    set(ORMA_DOC_HTML_DIR ${CMAKE_INSTALL_PREFIX}/${orma_doc_dir}/html)
    configure_file(packaging/debian/liborma-controls-doc.doc-base.in ${PROJECT_BINARY_DIR}/packaging/doc-base/liborma-controls-doc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/doc-base/liborma-controls-doc
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base COMPONENT doc)
endif()

set(CPACK_PACKAGE_NAME "orma-admin-consent")
set(CPACK_PACKAGE_VENDOR "ORMA Software")
set(CPACK_PACKAGE_CONTACT "${ORMA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORMA_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORMA_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-deb's own default; the test makes its packages with a faster one (gzip).
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Binaries stripped, their debug symbols in <package>-dbgsym (CPack 3.25 writes those with a few faults,
# which OrmaDebianDebugPackages.cmake mends).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL "")
set(entries ${orma_packages})
while(entries)
    list(POP_FRONT entries component package)
    list(APPEND CPACK_COMPONENTS_ALL ${component})
    string(TOUPPER ${component} component)
    set(CPACK_DEBIAN_${component}_PACKAGE_NAME ${package})
endwhile()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/OrmaDebianStaging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/OrmaDebianDebugPackages.cmake)
set(CPACK_ORMA_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_ORMA_DOC_PACKAGE_DIR "${orma_doc_dir}")

# Each package's summary and description (lines of at most 80 characters; an empty line parts
# paragraphs).
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "Microsoft 365 admin consent for the ORMA mail retrieval
A desktop tool with which the administrator of a Microsoft 365 organisation
grants the ORMA mail-retrieval application the permissions it needs (the
Microsoft identity platform's admin consent). The administrator presses one
button, signs in and consents; the tool receives the answer on a listener on
the loopback addresses and shows the organisation's tenant ID, which is handed
over so that the mail retrieval can be set up.

Sign-in runs in an embedded browser window (package
orma-admin-consent-browserwindow) or in the system's default browser, which
also serves security keys, passkeys and device-bound sign-in. The program's
texts are German.")
# The face that stands in for Segoe UI; xdg-open hands the sign-in to the default browser.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "fonts-open-sans")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "orma-admin-consent-browserwindow, xdg-utils")

set(CPACK_DEBIAN_BROWSERWINDOW_DESCRIPTION "embedded sign-in window for ORMA Admin Consent
The browser window with an embedded web view (Qt WebEngine) in which ORMA Admin
Consent shows the Microsoft sign-in and consent pages. The program loads it on
the first sign-in; without this package it hands the sign-in to the system's
default browser.")
# The web view's helper process, which no linked library names.
set(CPACK_DEBIAN_BROWSERWINDOW_PACKAGE_DEPENDS
    "orma-admin-consent (= ${PROJECT_VERSION}-${ORMA_DEBIAN_REVISION}), libqt6webenginecore6-bin")

set(CPACK_DEBIAN_CIPHER_DESCRIPTION "cipher tool for texts and files in the ORMA cipher text format
orma-cipher enciphers and deciphers texts and files in the cipher text format
of ORMA Admin Consent (AES-192 keyed by the SHA-1 of a key text). It makes the
enciphered client ID of the program's build settings, and rewrites files in
place without putting their content at risk: through a temporary file beside
the file, flushed to the disk and renamed over it in one step, under a lock.

The key text is read from an environment variable or a file, never from the
command line.")
set(CPACK_DEBIAN_CIPHER_PACKAGE_SECTION "utils")

set(CPACK_DEBIAN_DEV_DESCRIPTION "ORMA control and graphics library for Qt 6 (development files)
Static libraries, headers (include/orma) and the CMake package OrmaControls of
the controls and graphics that ORMA Admin Consent is built from: a display
scaler with per-user zoom, band panels, auto-size labels with light mark-up,
collapsible panels with animation and styles, drop shadows, image filters and
the cipher encoder. A Qt Designer plugin offers the band, the auto-size label
and the collapse panel in the form designer.")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION "libdevel")
# What a consumer's build needs besides the package: Qt's and OpenSSL's development files.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "qt6-base-dev, libssl-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "liborma-controls-doc")

set(CPACK_DEBIAN_DOC_DESCRIPTION "ORMA control and graphics library for Qt 6 (API reference)
The HTML reference of the headers in liborma-controls-dev, made with Doxygen:
the classes, functions and properties of the display scaler, the band panels,
the labels, the collapse panels, the graphics helpers and the cipher.")
set(CPACK_DEBIAN_DOC_PACKAGE_SECTION "doc")
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE "all")
# No binaries: CPack need not ask file(1) about each of its pages.
set(CPACK_DEBIAN_DOC_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DOC_DEBUGINFO_PACKAGE OFF)

set(CPACK_GENERATOR "DEB")
include(CPack)
