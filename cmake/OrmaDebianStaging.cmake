# CPack pre-build script, run on the staged files of every package before they are packed.
#  - The packages install below /usr; a build configured for another prefix has its library folder,
#    its plugin folders and the plugin path compiled into the program laid out for that prefix.
#  - The API reference is built by the docs target, which the build does not run by itself.
#  - As Debian's dh_strip does, static libraries lose their debug sections, and every object the
#    compiler's and linker's notes (.comment, .note); the binaries' debug symbols go to the -dbgsym
#    packages after this.
if(NOT CPACK_ORMA_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
    message(FATAL_ERROR "The packages install below ${CPACK_PACKAGING_INSTALL_PREFIX}, but the build is "
        "configured for ${CPACK_ORMA_INSTALL_PREFIX}: configure it with "
        "-DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX} and build it again")
endif()

set(staged ${CPACK_TEMPORARY_DIRECTORY})
if(EXISTS ${staged}/doc AND NOT EXISTS
        ${staged}/doc${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_ORMA_DOC_PACKAGE_DIR}/html/index.html)
    message(FATAL_ERROR "The API reference is not built: run `cmake --build <build folder> --target docs` "
        "before cpack")
endif()

find_program(ORMA_OBJCOPY NAMES objcopy REQUIRED)
function(orma_strip file)
    execute_process(
        COMMAND ${ORMA_OBJCOPY} ${ARGN} --remove-section=.comment --remove-section=.note
            --enable-deterministic-archives ${file}
        RESULT_VARIABLE result ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Cannot strip ${file}: ${errors}")
    endif()
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false ${staged}/*)
foreach(file IN LISTS files)
    if(IS_SYMLINK ${file})
        continue()
    endif()
    file(READ ${file} magic LIMIT 8 HEX)
    if(magic STREQUAL "213c617263683e0a") # "!<arch>\n": a static library
        orma_strip(${file} --strip-debug)
    elseif(magic MATCHES "^7f454c46") # ELF
        orma_strip(${file})
    endif()
endforeach()
