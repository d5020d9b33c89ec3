# cmake -D DOXYGEN=... -D DOXYFILE=... -D WORK_DIR=... -D CHECK=... -D XML_DIR=... -P this
# Makes the API reference (a Doxygen warning fails it) and checks that every installed class is described
# and shown with the include a consumer writes (docs/check-class-descriptions.pl).
function(run what)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result})")
    endif()
endfunction()

run("Making the reference" ${DOXYGEN} ${DOXYFILE})
run("Checking the class descriptions" perl ${CHECK} ${XML_DIR})
