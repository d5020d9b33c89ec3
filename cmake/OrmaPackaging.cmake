# Debian packages of the program (cpack -G DEB): the program, the browser-window plugin with the web
# engine in a package of its own, and the control library for other programs (-dev: static libraries,
# headers, CMake package, Designer plugin). The program recommends the plugin: without it, sign-in goes through the
# system's default browser. Shared-library dependencies are found by dpkg-shlibdeps for each package; the
# rest are what the packages need at run time that no linked library names.
set(CPACK_PACKAGE_NAME "orma-admin-consent")
set(CPACK_PACKAGE_VENDOR "ORMA Software")
set(CPACK_PACKAGE_CONTACT "ORMA Software")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Grants the ORMA mail retrieval admin consent in a Microsoft 365 organisation")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program browserwindow dev)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME "orma-admin-consent")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "Grants the ORMA mail retrieval admin consent in a Microsoft 365 organisation\n\
An administrator signs in with Microsoft and grants the ORMA mail retrieval application its \
permissions; the tool then shows the organisation's tenant ID. Sign-in runs in an embedded browser \
window (package orma-admin-consent-browserwindow) or in the system's default browser.")
# The face that stands in for Segoe UI; xdg-open hands the sign-in to the default browser.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "fonts-open-sans")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "orma-admin-consent-browserwindow, xdg-utils")

set(CPACK_DEBIAN_BROWSERWINDOW_PACKAGE_NAME "orma-admin-consent-browserwindow")
set(CPACK_COMPONENT_BROWSERWINDOW_DESCRIPTION
    "Embedded browser window of ORMA Admin Consent\n\
The sign-in window with an embedded web view (Qt WebEngine) for ORMA Admin Consent.")
# The web view's helper process, which no linked library names.
set(CPACK_DEBIAN_BROWSERWINDOW_PACKAGE_DEPENDS
    "orma-admin-consent (= ${PROJECT_VERSION}), libqt6webenginecore6-bin")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME "liborma-controls-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION "libdevel")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "ORMA control and graphics library (development files)\n\
Static libraries, headers (include/orma) and the CMake package OrmaControls of the ORMA controls: \
display scaler, band, HTML-styled text, auto-size label, collapse panels, graphics helpers and the \
cipher; with a Qt Designer plugin for the band, the auto-size label and the collapse panel.")
# What a consumer's build needs besides the package: Qt's and OpenSSL's development files.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "qt6-base-dev, libssl-dev")

set(CPACK_GENERATOR "DEB")
include(CPack)
