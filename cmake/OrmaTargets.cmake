# orma_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One library per folder. Every include names its file from the source root ("orma/collapse/
# CollapsePanel.h", "app/TitleBar.h"), in the tree as in the installed package, so the source root is
# the include path. A library under orma/ lists its headers in a file set, which installs them with
# the same path below the include folder; a *.Detail.h header belongs to its library's sources only.
function(orma_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC)
    set(headers ${ARG_SOURCES})
    list(FILTER headers INCLUDE REGEX "\\.h$")
    list(FILTER headers EXCLUDE REGEX "\\.Detail\\.h$")
    set(sources ${ARG_SOURCES})
    if(headers)
        list(REMOVE_ITEM sources ${headers})
    endif()
    list(TRANSFORM headers PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    target_sources(${name} PRIVATE ${sources})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(folder MATCHES "^orma/")
        target_sources(${name} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${headers})
    else()
        target_sources(${name} PRIVATE ${headers})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# The build tree's folder of programs: the program, and every build-tree program that opens the
# browser window (end-to-end tests, benchmarks), is written there, and the browser-window plugin beside
# them, where the program looks for it. No build-folder path is compiled into anything.
set(ORMA_PROGRAM_OUTPUT_DIR "${PROJECT_BINARY_DIR}/app")

# orma_beside_browser_plugin(<target>...): writes the programs into ORMA_PROGRAM_OUTPUT_DIR.
function(orma_beside_browser_plugin)
    set_target_properties(${ARGN} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ORMA_PROGRAM_OUTPUT_DIR}")
endfunction()

# orma_add_test(<name> LABEL <kind> [threads] SOURCES ... LIBS ... [ENVIRONMENT ...] [TIMEOUT s]
#               [BUDGET s] [OWN_APPLICATIONS] [ACCESSIBILITY_BUS])
# A GoogleTest program that runs the program's own start-up sequence (tests/support) around its tests,
# registered as one test of the same name (see orma_add_test_run). With OWN_APPLICATIONS the tests make
# their application objects themselves and no sequence runs around them.
function(orma_add_test name)
    cmake_parse_arguments(ARG "OWN_APPLICATIONS;ACCESSIBILITY_BUS" "TIMEOUT;BUDGET" "LABEL;SOURCES;LIBS;ENVIRONMENT"
        ${ARGN})
    add_executable(${name})
    target_sources(${name} PRIVATE ${ARG_SOURCES})
    set(entry orma_test_main)
    if(ARG_OWN_APPLICATIONS)
        set(entry orma_test_main_own_applications)
    endif()
    target_link_libraries(${name} PRIVATE ${entry} ${ARG_LIBS} GTest::gtest)
    if("e2e" IN_LIST ARG_LABEL)
        orma_beside_browser_plugin(${name})
    endif()
    set(run_options "")
    foreach(option TIMEOUT BUDGET)
        if(ARG_${option})
            list(APPEND run_options ${option} ${ARG_${option}})
        endif()
    endforeach()
    if(ARG_ACCESSIBILITY_BUS)
        list(APPEND run_options ACCESSIBILITY_BUS)
    endif()
    orma_add_test_run(${name} PROGRAM ${name} LABEL ${ARG_LABEL} ENVIRONMENT ${ARG_ENVIRONMENT} ${run_options})
endfunction()

# orma_add_test_run(<name> PROGRAM <test program> LABEL <kind> [threads] [ENVIRONMENT ...] [TIMEOUT s]
#                   [BUDGET s] [ARGS ...] [ACCESSIBILITY_BUS])
# One run of a test program, started by tests/support/launch-test.sh in a network namespace of its own:
# the program's fixed port 2132 is free there whatever runs on the machine, and a free port that a test
# asks the system for cannot be taken by another process before the test binds it.
#   LABEL     unit (no display), widget (QT_QPA_PLATFORM=offscreen) or e2e (a real web view on a private
#             Xvfb); add `threads` to a program that tests the program's own threads: scripts/test.sh
#             --sanitize runs those under ThreadSanitizer as well.
#   TIMEOUT   ctest's limit for the whole program (default 300 s, e2e 600 s).
#   BUDGET    the limit of one test, after which the test main's watchdog prints the test's name and all
#             threads' stacks and aborts (default 60 s, e2e 120 s; twice that in a sanitizer build).
#   ARGS      the program's arguments.
#   ACCESSIBILITY_BUS  a private session bus with the accessibility bus on it, for the screen-reader
#             tests (the other tests run without a session bus).
# The program and every target it runs also join the build targets orma_tests and orma_tests_<label>.
function(orma_add_test_run name)
    cmake_parse_arguments(ARG "ACCESSIBILITY_BUS" "PROGRAM;TIMEOUT;BUDGET" "LABEL;ENVIRONMENT;ARGS" ${ARGN})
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
    if(ARG_ACCESSIBILITY_BUS)
        list(APPEND launch --accessibility-bus)
    endif()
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
    add_test(NAME ${name} COMMAND ${launch} -- ${preload} $<TARGET_FILE:${ARG_PROGRAM}> ${ARG_ARGS})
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
