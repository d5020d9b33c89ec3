# cmake -D BUILD_DIR=... -D CONSUMER_DIR=... -D WORK_DIR=... -D GENERATOR=... -D CXX_COMPILER=... -P this
# Installs the library package (component dev) of the build in BUILD_DIR into WORK_DIR/prefix, builds
# the consumer in CONSUMER_DIR against that prefix and runs it with a config folder of its own, which
# must stay empty; any failing step fails the test.
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result})")
    endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run("Installing the package" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix --component dev)
# No other package folder: the consumer finds the library in the prefix or not at all.
run("Configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run("Building the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
# A config folder of its own: the consumer names no settings place, so nothing may appear in it.
set(config ${WORK_DIR}/config)
file(MAKE_DIRECTORY ${config})
run("Running the consumer" ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${config} ${WORK_DIR}/build/orma-consumer)
file(GLOB_RECURSE written LIST_DIRECTORIES TRUE ${config}/*)
if(written)
    message(FATAL_ERROR "The consumer wrote settings it was not asked to: ${written}")
endif()

# A misspelt component is named by find_package, with the components there are.
set(probe ${WORK_DIR}/unknown-component)
file(MAKE_DIRECTORY ${probe})
file(WRITE ${probe}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)\nproject(Probe LANGUAGES CXX)\n"
    "find_package(OrmaControls 1.0 REQUIRED COMPONENTS Controls Widgetz)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${probe} -B ${probe}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0 OR NOT output MATCHES "has no component Widgetz; its components are")
    message(FATAL_ERROR "find_package did not name the unknown component:\n${output}")
endif()
