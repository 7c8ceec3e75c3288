# Fails when the exe imports a DLL outside those every Windows installation
# ships, since the exe must start on a clean machine with nothing installed.
# Reads the import table with the cross toolchain's objdump and prints the
# DLLs it finds.
#   cmake -DEXE=<Tolvane.exe> -DOBJDUMP=<objdump> -P check_imports.cmake
cmake_minimum_required(VERSION 3.16)

set(allowed kernel32 user32 gdi32 comctl32 shell32 msvcrt advapi32)

foreach(input EXE OBJDUMP)
    if(NOT ${input})
        message(FATAL_ERROR "pass -D${input}=<path>")
    endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${EXE}
                OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed (${result}): ${errors}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
    message(FATAL_ERROR "no imported DLL found in ${EXE}; objdump's output has changed?")
endif()

set(found)
set(foreign)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: *" "" name "${line}")
    string(STRIP "${name}" name)
    list(APPEND found "${name}")
    string(TOLOWER "${name}" base)
    string(REGEX REPLACE "\\.dll$" "" base "${base}")
    if(NOT base IN_LIST allowed)
        list(APPEND foreign "${name}")
    endif()
endforeach()

list(JOIN found " " found)
message(STATUS "${EXE} imports: ${found}")
if(foreign)
    list(JOIN foreign " " foreign)
    message(FATAL_ERROR "not a system DLL: ${foreign}")
endif()
