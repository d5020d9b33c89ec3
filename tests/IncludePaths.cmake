# Fails when an #include "…" in the tree names a file that is neither in the tree from the source
# root nor beside the including file, so that grep, an editor and a code map see what the compiler
# sees. Only the files the build generates are exempt, each kind listed here.
#   cmake -DSOURCE_ROOT=<source root> -P this file
cmake_minimum_required(VERSION 3.25)

# What the build generates: moc's output for a source that declares a Q_OBJECT class (AUTOMOC), uic's
# header for a form (AUTOUIC), and the header configured from its template beside it.
set(generated_patterns "^[^/]+\\.moc$" "^moc_[^/]+\\.cpp$" "^ui_[^/]+\\.h$")
set(configured_headers app/BuildSettingsValues.h)

include(${CMAKE_CURRENT_LIST_DIR}/TreeSources.cmake)
orma_tree_sources(sources ${SOURCE_ROOT} *.in)

set(unresolved)
set(count 0)
foreach(file IN LISTS sources)
    file(STRINGS ${SOURCE_ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(folder ${SOURCE_ROOT}/${file} DIRECTORY)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
        math(EXPR count "${count} + 1")
        if(EXISTS ${SOURCE_ROOT}/${included} OR EXISTS ${folder}/${included})
            continue()
        endif()
        set(exempt FALSE)
        foreach(pattern IN LISTS generated_patterns)
            if(included MATCHES "${pattern}")
                set(exempt TRUE)
            endif()
        endforeach()
        if(included IN_LIST configured_headers AND EXISTS ${SOURCE_ROOT}/${included}.in)
            set(exempt TRUE)
        endif()
        if(NOT exempt)
            list(APPEND unresolved "${file}: ${included}")
        endif()
    endforeach()
endforeach()

if(unresolved)
    list(JOIN unresolved "\n  " text)
    message(FATAL_ERROR "Includes that name no file of the tree (a path from the source root, or beside "
        "the including file):\n  ${text}")
endif()
list(LENGTH sources files)
message(STATUS "${count} includes in ${files} files all name files of the tree")
