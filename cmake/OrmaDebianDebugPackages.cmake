# CPack post-build script: mends the -dbgsym packages that CPack makes (CPACK_DEBIAN_DEBUGINFO_PACKAGE).
# CPack 3.25 lists their files in md5sums under the staging folder's absolute path, which dpkg and
# lintian cannot match, and gives them no /usr/share/doc entry. Each is unpacked, given md5sums of its
# own files and, as Debian's dbgsym packages have, the link /usr/share/doc/<package>-dbgsym to the
# folder of the package it belongs to (and depends on), and packed again.
find_program(ORMA_DPKG_DEB dpkg-deb REQUIRED)

function(orma_run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed: ${errors}")
    endif()
endfunction()

function(orma_mend_debug_package file)
    get_filename_component(name ${file} NAME)
    string(REGEX REPLACE "_.*" "" package "${name}")
    string(REGEX REPLACE "-dbgsym$" "" owner "${package}")
    set(root ${CPACK_TOPLEVEL_DIRECTORY}/mended/${package})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}/mended)
    orma_run(${ORMA_DPKG_DEB} --raw-extract ${file} ${root})

    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/*)
    list(SORT files)
    set(md5sums "")
    foreach(path IN LISTS files)
        file(MD5 ${root}/${path} sum)
        string(APPEND md5sums "${sum}  ${path}\n")
    endforeach()
    file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
    file(CHMOD ${root}/DEBIAN/md5sums PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

    file(MAKE_DIRECTORY ${root}/usr/share/doc)
    file(CREATE_LINK ${owner} ${root}/usr/share/doc/${package} SYMBOLIC)

    # dpkg-deb compresses with what CPack used where it can (not lzma or bzip2).
    set(compression xz)
    if(CPACK_DEBIAN_COMPRESSION_TYPE MATCHES "^(gzip|xz|zstd|none)$")
        set(compression ${CPACK_DEBIAN_COMPRESSION_TYPE})
    endif()
    file(REMOVE ${file})
    orma_run(${ORMA_DPKG_DEB} --root-owner-group -Z${compression} --build ${root} ${file})
    file(REMOVE_RECURSE ${root})
endfunction()

foreach(file IN LISTS CPACK_PACKAGE_FILES)
    if(file MATCHES "-dbgsym_[^/]*\\.ddeb$")
        orma_mend_debug_package(${file})
    endif()
endforeach()
