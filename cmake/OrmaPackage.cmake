# The control library as an installed CMake package (component "dev"):
#   find_package(OrmaControls 1.0 REQUIRED COMPONENTS Collapse Controls)
#   target_link_libraries(app PRIVATE Orma::Collapse Orma::Controls)
# Static libraries: a consumer links only what it uses, and no binary interface has to stay stable
# across compilers, Qt releases or versions of this package (see README, "The control library").
include(CMakePackageConfigHelpers)

# target, exported name (the component), folder of its headers
set(ORMA_PACKAGE_LIBRARIES
    orma_platform_core PlatformCore platform
    orma_platform Platform platform
    orma_env Env env
    orma_graphics Graphics graphics
    orma_controls Controls controls
    orma_collapse Collapse collapse
    orma_crypto Crypto crypto
    orma_crypto_widgets CryptoWidgets crypto)
set(ORMA_PACKAGE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrmaControls)

set(orma_components "")
set(ORMA_PACKAGE_HEADERS "")
set(entries ${ORMA_PACKAGE_LIBRARIES})
while(entries)
    list(POP_FRONT entries target component folder)
    list(APPEND orma_components ${component})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${component})
    add_library(Orma::${component} ALIAS ${target})
    install(TARGETS ${target} EXPORT OrmaControlsTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
    # The public headers; a *.Detail.h header belongs to its library's sources only.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.h$")
    list(FILTER sources EXCLUDE REGEX "\\.Detail\\.h$")
    list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/${folder}/)
    list(APPEND ORMA_PACKAGE_HEADERS ${sources})
    install(FILES ${sources} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orma/${folder} COMPONENT dev)
endwhile()

install(EXPORT OrmaControlsTargets NAMESPACE Orma:: DESTINATION ${ORMA_PACKAGE_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(cmake/OrmaControlsConfig.cmake.in
    ${PROJECT_BINARY_DIR}/OrmaControlsConfig.cmake INSTALL_DESTINATION ${ORMA_PACKAGE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrmaControlsConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrmaControlsConfig.cmake ${PROJECT_BINARY_DIR}/OrmaControlsConfigVersion.cmake
    DESTINATION ${ORMA_PACKAGE_CMAKE_DIR} COMPONENT dev)
