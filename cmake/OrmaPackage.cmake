# The control library as an installed CMake package (component "dev"):
#   find_package(OrmaControls 1.0 REQUIRED COMPONENTS Collapse Controls)
#   target_link_libraries(app PRIVATE Orma::Collapse Orma::Controls)
# Static libraries: a consumer links only what it uses, and no binary interface has to stay stable
# across compilers, Qt releases or versions of this package (see README, "The control library").
include(CMakePackageConfigHelpers)

# target, exported name (the component)
set(ORMA_PACKAGE_LIBRARIES
    orma_platform_core PlatformCore
    orma_platform Platform
    orma_env Env
    orma_graphics Graphics
    orma_controls Controls
    orma_collapse Collapse
    orma_crypto Crypto
    orma_crypto_widgets CryptoWidgets)
set(ORMA_PACKAGE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrmaControls)

set(orma_components "")
set(ORMA_PACKAGE_HEADERS "")
set(entries ${ORMA_PACKAGE_LIBRARIES})
while(entries)
    list(POP_FRONT entries target component)
    list(APPEND orma_components ${component})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${component})
    add_library(Orma::${component} ALIAS ${target})
    # The headers' file set keeps their path below the source root: include/orma/<folder>/<File>.h.
    install(TARGETS ${target} EXPORT OrmaControlsTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
    get_target_property(headers ${target} HEADER_SET)
    list(APPEND ORMA_PACKAGE_HEADERS ${headers})
endwhile()

install(EXPORT OrmaControlsTargets NAMESPACE Orma:: DESTINATION ${ORMA_PACKAGE_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(cmake/OrmaControlsConfig.cmake.in
    ${PROJECT_BINARY_DIR}/OrmaControlsConfig.cmake INSTALL_DESTINATION ${ORMA_PACKAGE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrmaControlsConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrmaControlsConfig.cmake ${PROJECT_BINARY_DIR}/OrmaControlsConfigVersion.cmake
    DESTINATION ${ORMA_PACKAGE_CMAKE_DIR} COMPONENT dev)

# Each installed header compiles alone under clang too, with its warnings as errors, as a consumer's
# strict build meets it (when the project's scripts have installed clang). Qt's folders are named with
# -I, as a consumer's own build may: a declaration of ours that disagrees with Qt's (class QMetaObject
# for Qt's struct) is then reported, where -isystem would hide it.
find_program(ORMA_CLANGXX NAMES clang++ clang++-14 DOC "clang++ for the check that the installed headers compile alone")
if(ORMA_BUILD_TESTS AND ORMA_CLANGXX)
    list(REMOVE_DUPLICATES ORMA_PACKAGE_HEADERS)
    # The compiler's own folder (/usr/include) stays out: as a system folder named again it would hide
    # the C library's headers from the C++ library's.
    set(qt_includes "$<FILTER:$<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>")
    set(ssl_includes "$<FILTER:$<TARGET_PROPERTY:OpenSSL::Crypto,INTERFACE_INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>")
    add_test(NAME installed_headers_clang
        COMMAND ${PROJECT_SOURCE_DIR}/tests/package/compile-headers-alone.sh ${ORMA_CLANGXX} ${PROJECT_SOURCE_DIR}
            -std=c++20 -fPIC -Wall -Wextra -Wpedantic -Werror
            "$<$<BOOL:${qt_includes}>:-I$<JOIN:${qt_includes},;-I>>"
            "$<$<BOOL:${ssl_includes}>:-isystem$<JOIN:${ssl_includes},;-isystem>>"
            -- ${ORMA_PACKAGE_HEADERS}
        COMMAND_EXPAND_LISTS)
    set_tests_properties(installed_headers_clang PROPERTIES LABELS unit TIMEOUT 600)
elseif(ORMA_BUILD_TESTS)
    message(STATUS "clang++ not found: the installed headers are not compiled alone under clang")
endif()
