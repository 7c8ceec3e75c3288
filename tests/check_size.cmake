# Fails when the exe is larger than LIMIT bytes, and prints its size either
# way: a small tool stays small, and growth shows in every run's output.
# Only a size-optimised build is held to the limit.
#   cmake -DEXE=<Tolvane.exe> -DLIMIT=<bytes> -DCONFIG=<build type> -P check_size.cmake
cmake_minimum_required(VERSION 3.16)

foreach(input EXE LIMIT CONFIG)
    if(NOT DEFINED ${input})
        message(FATAL_ERROR "pass -D${input}=<value>")
    endif()
endforeach()

file(SIZE ${EXE} size)
math(EXPR kib "${size} / 1024")
message(STATUS "${EXE} (${CONFIG}): ${size} bytes (${kib} KB), limit ${LIMIT} bytes")
if(CONFIG STREQUAL "MinSizeRel" AND size GREATER LIMIT)
    message(FATAL_ERROR "the exe is ${size} bytes, more than ${LIMIT}")
endif()
