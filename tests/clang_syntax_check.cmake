# Reads every product source with clang for 32-bit MinGW-w64, syntax only, so
# that code only the project's own compiler accepts is found. The sources'
# Japanese literals stay UTF-8 here: clang converts no code page, and reading
# the code needs none. Lists arrive separated by "|".
string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" includes "${CXX_INCLUDES}")
string(REPLACE "|" ";" defines "${DEFINES}")
set(args --target=i686-w64-mingw32 -fsyntax-only -std=c++17 -Wall -Wextra -nostdinc++
         -I${SOURCE_DIR}/src)
foreach(dir IN LISTS includes)
    list(APPEND args -isystem ${dir})
endforeach()
foreach(define IN LISTS defines)
    list(APPEND args -D${define})
endforeach()
set(failed "")
foreach(source IN LISTS sources)
    execute_process(COMMAND ${CLANGXX} ${args} ${source} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        list(APPEND failed ${source})
    endif()
endforeach()
list(LENGTH sources count)
if(failed)
    message(FATAL_ERROR "clang rejects: ${failed}")
endif()
message(STATUS "clang reads all ${count} product sources")
