# `docs`: the reference of the installed headers (Doxygen), in <build>/docs/html, with a main page
# (docs/mainpage.md: a short tour and the package consumer). Any Doxygen warning fails the target.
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

# The test that the reference holds a description of every installed class, each with the include a
# consumer writes (<orma/...>), and no Doxygen warning.
if(ORMA_BUILD_TESTS)
    add_test(NAME docs_reference
        COMMAND ${CMAKE_COMMAND} -D DOXYGEN=$<TARGET_FILE:Doxygen::doxygen> -D DOXYFILE=${PROJECT_BINARY_DIR}/Doxyfile
            -D WORK_DIR=${PROJECT_BINARY_DIR} -D CHECK=${PROJECT_SOURCE_DIR}/docs/check-class-descriptions.pl
            -D XML_DIR=${PROJECT_BINARY_DIR}/docs/xml -P ${PROJECT_SOURCE_DIR}/docs/CheckReference.cmake)
    set_tests_properties(docs_reference PROPERTIES LABELS unit TIMEOUT 300)
endif()
