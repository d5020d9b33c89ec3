# orma_tree_sources(<out> <source root> [<extra pattern>...]): the source files of the tree (C and
# C++ sources and headers, and files matching the extra patterns) below the folders that hold code,
# paths from the source root, sorted. Shared by the scripts that check the whole tree.
function(orma_tree_sources out root)
    set(sources)
    foreach(folder orma app tools tests examples bench)
        foreach(pattern *.c *.cc *.cpp *.cxx *.h *.hh *.hpp *.mm ${ARGN})
            file(GLOB_RECURSE found RELATIVE ${root} ${root}/${folder}/${pattern})
            list(APPEND sources ${found})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES sources)
    list(SORT sources)
    set(${out} ${sources} PARENT_SCOPE)
endfunction()
