# orma_add_man_page(<name> <section> <POD source> COMPONENT <component>)
# Builds the manual page <name>.<section> from its POD source with pod2man (part of perl), compressed
# as Debian ships manual pages (gzip -9n: no file name or time stamp), and installs it with the
# component. A source ending in .in is configured first (@VARIABLE@ of the calling folder), so that a
# page can state this build's settings. Any POD error fails the build.
find_program(ORMA_POD2MAN pod2man)
find_program(ORMA_GZIP gzip)
if(NOT ORMA_POD2MAN OR NOT ORMA_GZIP)
    message(STATUS "pod2man (perl) or gzip not found: no manual pages")
endif()

function(orma_add_man_page name section source)
    cmake_parse_arguments(ARG "" "COMPONENT" "" ${ARGN})
    if(NOT ORMA_POD2MAN OR NOT ORMA_GZIP)
        return()
    endif()
    set(pod ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    if(source MATCHES "\\.in$")
        set(configured ${CMAKE_CURRENT_BINARY_DIR}/${name}.${section}.pod)
        configure_file(${pod} ${configured} @ONLY)
        set(pod ${configured})
    endif()
    set(page ${CMAKE_CURRENT_BINARY_DIR}/${name}.${section})
    string(TOUPPER ${name} title)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${ORMA_POD2MAN} --errors=die --utf8 --section=${section} --name=${title}
            "--center=ORMA Admin Consent" --release=${PROJECT_VERSION} --date=${ORMA_RELEASE_DATE} ${pod} ${page}
        COMMAND ${ORMA_GZIP} -9nf ${page}
        DEPENDS ${pod}
        COMMENT "Manual page ${name}(${section})"
        VERBATIM)
    add_custom_target(${name}_man_page ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${ARG_COMPONENT})
endfunction()
