# Debian package of the program (cpack -G DEB). Shared-library dependencies are found by
# dpkg-shlibdeps; the rest are files the program needs at run time that no linked library names.
set(CPACK_PACKAGE_NAME "orma-admin-consent")
set(CPACK_PACKAGE_VENDOR "ORMA Software")
set(CPACK_PACKAGE_CONTACT "ORMA Software")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Grants the ORMA mail retrieval admin consent in a Microsoft 365 organisation")
set(CPACK_PACKAGE_DESCRIPTION
    "An administrator signs in with Microsoft in an embedded browser window and grants the ORMA mail \
retrieval application its permissions; the tool then shows the organisation's tenant ID.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web view's helper process and the face that stands in for Segoe UI.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginecore6-bin, fonts-open-sans")
set(CPACK_GENERATOR "DEB")
include(CPack)
