# Shared start of the install checks: installs the build tree BUILD_DIR into a fresh PREFIX with a
# plain `cmake --install` and lists the installed ELF files in `installed_elf_files`.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
find_program(READELF readelf REQUIRED)
file(GLOB_RECURSE files "${PREFIX}/*")
set(installed_elf_files)
foreach(file ${files})
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")  # ELF
        list(APPEND installed_elf_files "${file}")
    endif()
endforeach()
