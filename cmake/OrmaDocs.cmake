# `docs`: the reference of the installed headers (Doxygen), in <build>/docs/html. Any Doxygen
# warning fails the target.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
    message(STATUS "Doxygen not found: no docs target")
    return()
endif()
# Exactly the headers the package installs (cmake/OrmaPackage.cmake).
list(REMOVE_DUPLICATES ORMA_PACKAGE_HEADERS)
list(TRANSFORM ORMA_PACKAGE_HEADERS REPLACE "(.+)" "\"\\1\"" OUTPUT_VARIABLE quoted)
list(JOIN quoted " " ORMA_DOCS_INPUT)
configure_file(docs/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
add_custom_target(docs
    COMMAND Doxygen::doxygen ${PROJECT_BINARY_DIR}/Doxyfile
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "API reference of the installed headers (docs/html)"
    VERBATIM)
