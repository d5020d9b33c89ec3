# orma_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per folder; its headers are included as "<folder>/<File>.h" from the source root.
function(orma_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC)
    target_sources(${name} PRIVATE ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# orma_add_test(<name> LABEL unit|widget|e2e SOURCES ... LIBS ... [ENVIRONMENT ...] [TIMEOUT s])
# A GoogleTest program that runs the program's own start-up sequence (tests/support) around its tests.
function(orma_add_test name)
    cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name})
    target_sources(${name} PRIVATE ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE orma_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(command $<TARGET_FILE:${name}>)
    set(env ${ARG_ENVIRONMENT})
    if(ARG_LABEL STREQUAL "e2e")
        # A real web view needs a display; Chromium refuses to run as root with its sandbox.
        set(command xvfb-run -a -s "-screen 0 1600x1200x24" $<TARGET_FILE:${name}>)
        list(APPEND env QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=xcb)
    else()
        list(APPEND env QT_QPA_PLATFORM=offscreen)
    endif()
    if(ORMA_SANITIZE MATCHES "address")
        # The web engine frees with a mismatched operator delete and keeps some allocations until exit.
        set(asan_options new_delete_type_mismatch=0)
        if(ARG_LABEL STREQUAL "e2e")
            orma_mesa_preload(preload)
            if(preload)
                # Mesa's GL driver is unloaded before the leak check runs, so what it still holds would be
                # reported against an unknown module; kept loaded, the check sees where it belongs.
                list(APPEND env "LD_PRELOAD=${preload}")
                string(APPEND asan_options ":verify_asan_link_order=0")
            endif()
        endif()
        list(APPEND env "ASAN_OPTIONS=${asan_options}"
            "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan-webengine.supp")
    endif()
    add_test(NAME ${name} COMMAND ${command})
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "${env}")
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
