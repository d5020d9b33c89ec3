# Debian's build flags, as dpkg-buildflags gives them with every hardening feature: fortified libc
# functions, the stack protector, read-only relocations bound at start (relro, bindnow) and
# position-independent executables (Debian's compiler makes those by default). On by default where
# dpkg-buildflags exists, so that whichever build a package is made from is built as Debian builds
# its packages; off in a sanitizer build (the sanitizers replace the fortified functions) and in a
# Debug build (fortification needs the optimiser). DEB_BUILD_OPTIONS and DEB_*FLAGS_APPEND in the
# environment of the first configure change the flags as in any Debian build.
find_program(ORMA_DPKG_BUILDFLAGS dpkg-buildflags)
set(orma_hardening_default OFF)
if(ORMA_DPKG_BUILDFLAGS AND NOT ORMA_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(orma_hardening_default ON)
endif()
option(ORMA_DEBIAN_BUILD_FLAGS "Build with Debian's hardening flags (dpkg-buildflags, hardening=+all)"
    ${orma_hardening_default})
if(NOT ORMA_DEBIAN_BUILD_FLAGS)
    return()
endif()
if(NOT ORMA_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "ORMA_DEBIAN_BUILD_FLAGS needs dpkg-buildflags (Debian: dpkg-dev)")
endif()

function(orma_dpkg_buildflags out name)
    # From the source root: the flags map its path to "." (reproducible builds).
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${ORMA_DPKG_BUILDFLAGS} --get ${name}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    set(${out} "${flags}" PARENT_SCOPE)
endfunction()

orma_dpkg_buildflags(orma_cppflags CPPFLAGS)
orma_dpkg_buildflags(orma_cxxflags CXXFLAGS)
orma_dpkg_buildflags(orma_ldflags LDFLAGS)
# Ahead of the build type's flags, as Debian's CXXFLAGS would be, so that the build type's
# optimisation level wins over the -O2 given here; the -g given here stays, so that every packaged
# binary has the debug symbols that go into its -dbgsym package.
string(PREPEND CMAKE_CXX_FLAGS "${orma_cppflags} ${orma_cxxflags} ")
foreach(kind EXE SHARED MODULE)
    string(PREPEND CMAKE_${kind}_LINKER_FLAGS "${orma_ldflags} ")
endforeach()
