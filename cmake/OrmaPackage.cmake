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
