include(GNUInstallDirs)

# The folders whose libraries form the installed package. Their headers are included as
# "orma/<folder>/<File>.h" everywhere, in the tree as by a consumer of the installed package, so that
# they cannot clash with a program's own folders of the same names.
set(ORMA_LIBRARY_FOLDERS platform crypto env graphics controls collapse auth)
# In the build tree, "orma/<folder>/<File>.h" is a forwarding header generated here; installed, the
# real header lies there.
set(ORMA_BUILD_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)

# orma_forward_headers(<folder> <file>...)
# Writes a forwarding header below ORMA_BUILD_INCLUDE_DIR/orma/<folder> for each header among files.
function(orma_forward_headers folder)
    foreach(file IN LISTS ARGN)
        if(file MATCHES "\\.h$")
            get_filename_component(path ${file} ABSOLUTE)
            get_filename_component(name ${file} NAME)
            file(CONFIGURE OUTPUT ${ORMA_BUILD_INCLUDE_DIR}/orma/${folder}/${name}
                CONTENT "#include \"${path}\"\n" @ONLY)
        endif()
    endforeach()
endfunction()

# orma_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One library per folder. A library of the package includes its own and its dependencies' headers as
# "orma/<folder>/<File>.h" only; the program's and the examples' libraries also reach the source root
# for their own headers ("app/<File>.h").
function(orma_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC)
    target_sources(${name} PRIVATE ${ARG_SOURCES})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(folder IN_LIST ORMA_LIBRARY_FOLDERS)
        orma_forward_headers(${folder} ${ARG_SOURCES})
        target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${ORMA_BUILD_INCLUDE_DIR}>
            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    else()
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${ORMA_BUILD_INCLUDE_DIR})
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# orma_add_test(<name> LABEL <kind> [threads] SOURCES ... LIBS ... [ENVIRONMENT ...] [TIMEOUT s]
#               [BUDGET s])
# A GoogleTest program that runs the program's own start-up sequence (tests/support) around its tests,
# registered as one test of the same name (see orma_add_test_run).
function(orma_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT;BUDGET" "LABEL;SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name})
    target_sources(${name} PRIVATE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE orma_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
    set(run_options "")
    foreach(option TIMEOUT BUDGET)
        if(ARG_${option})
            list(APPEND run_options ${option} ${ARG_${option}})
        endif()
    endforeach()
    orma_add_test_run(${name} PROGRAM ${name} LABEL ${ARG_LABEL} ENVIRONMENT ${ARG_ENVIRONMENT} ${run_options})
endfunction()

# orma_add_test_run(<name> PROGRAM <test program> LABEL <kind> [threads] [ENVIRONMENT ...] [TIMEOUT s]
#                   [BUDGET s])
# One run of a test program, started by tests/support/launch-test.sh in a network namespace of its own:
# the program's fixed port 2132 is free there whatever runs on the machine, and a free port that a test
# asks the system for cannot be taken by another process before the test binds it.
#   LABEL     unit (no display), widget (QT_QPA_PLATFORM=offscreen) or e2e (a real web view on a private
#             Xvfb); add `threads` to a program that tests the program's own threads: scripts/test.sh
#             --sanitize runs those under ThreadSanitizer as well.
#   TIMEOUT   ctest's limit for the whole program (default 300 s, e2e 600 s).
#   BUDGET    the limit of one test, after which the test main's watchdog prints the test's name and all
#             threads' stacks and aborts (default 60 s, e2e 120 s; twice that in a sanitizer build).
# The program and every target it runs also join the build targets orma_tests and orma_tests_<label>.
function(orma_add_test_run name)
    cmake_parse_arguments(ARG "" "PROGRAM;TIMEOUT;BUDGET" "LABEL;ENVIRONMENT" ${ARGN})
    set(e2e FALSE)
    if("e2e" IN_LIST ARG_LABEL)
        set(e2e TRUE)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
        if(e2e)
            set(ARG_TIMEOUT 600)
        endif()
    endif()
    if(NOT ARG_BUDGET)
        set(ARG_BUDGET 60)
        if(e2e)
            set(ARG_BUDGET 120)
        endif()
    endif()
    if(ORMA_SANITIZE)
        # Instrumented code runs several times slower (the mark-up fuzz cases ten times).
        math(EXPR ARG_BUDGET "${ARG_BUDGET} * 2")
    endif()
    set(launch ${PROJECT_SOURCE_DIR}/tests/support/launch-test.sh --own-network)
    set(env ${ARG_ENVIRONMENT} ORMA_TEST_BUDGET_SECONDS=${ARG_BUDGET})
    set(preload "")
    if(e2e)
        # A real web view needs a display; Chromium refuses to run as root with its sandbox.
        list(APPEND launch --display)
        list(APPEND env QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=xcb)
    else()
        list(APPEND env QT_QPA_PLATFORM=offscreen)
    endif()
    if(ORMA_SANITIZE MATCHES "address")
        # The web engine frees with a mismatched operator delete and keeps some allocations until exit.
        set(asan_options new_delete_type_mismatch=0)
        if(e2e)
            orma_mesa_preload(preload)
            if(preload)
                # Mesa's GL driver is unloaded before the leak check runs, so what it still holds would be
                # reported against an unknown module; kept loaded, the check sees where it belongs. Only
                # the test program gets it, not the launcher's helpers or Xvfb.
                string(APPEND asan_options ":verify_asan_link_order=0")
                set(preload env "LD_PRELOAD=${preload}")
            endif()
        endif()
        list(APPEND env "ASAN_OPTIONS=${asan_options}"
            "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan-webengine.supp")
    endif()
    if(ORMA_SANITIZE MATCHES "undefined")
        list(APPEND env UBSAN_OPTIONS=print_stacktrace=1)
    endif()
    if(ORMA_SANITIZE MATCHES "thread")
        list(APPEND env "TSAN_OPTIONS=ignore_noninstrumented_modules=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan-qt.supp")
    endif()
    add_test(NAME ${name} COMMAND ${launch} -- ${preload} $<TARGET_FILE:${ARG_PROGRAM}>)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "${env}")
    foreach(group orma_tests ${ARG_LABEL})
        if(NOT group STREQUAL "orma_tests")
            set(group orma_tests_${group})
        endif()
        if(NOT TARGET ${group})
            add_custom_target(${group})
        endif()
        add_dependencies(${group} ${ARG_PROGRAM})
    endforeach()
endfunction()

# The system's Mesa GL driver and GLX libraries, as one LD_PRELOAD list (empty when not found).
function(orma_mesa_preload out)
    find_file(ORMA_MESA_SWRAST swrast_dri.so
        PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib/dri NO_DEFAULT_PATH)
    find_library(ORMA_MESA_GLX NAMES libGLX_mesa.so.0 GLX_mesa)
    set(libs "")
    foreach(lib ORMA_MESA_SWRAST ORMA_MESA_GLX)
        if(${lib})
            list(APPEND libs ${${lib}})
        endif()
    endforeach()
    list(JOIN libs " " joined)
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()
