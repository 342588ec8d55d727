# Warnings for every target of the project.
function(tivoran_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    if(TIVORAN_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# tivoran_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A static library of one folder; its headers are included as "folder/file.h" from the root.
function(tivoran_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    tivoran_warnings(${name})
endfunction()

# tivoran_test(name SOURCES ... LIBS ... [GUI | X11])
# A GoogleTest binary registered with CTest. GUI tests get a QApplication (offscreen) from the
# project's test main, X11 tests one on an X display of their own (Xvfb); the others use gtest's
# own main. Every test gets a private HOME and XDG folders so that no test reads or writes the
# user's real profile.
function(tivoran_test name)
    cmake_parse_arguments(ARG "GUI;X11" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_X11)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} tivoran_x11_test_main)
    elseif(ARG_GUI)
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} tivoran_gui_test_main)
    else()
        target_link_libraries(${name} PRIVATE ${ARG_LIBS} tivoran_test_main)
    endif()
    tivoran_warnings(${name})
    target_compile_definitions(${name} PRIVATE
        TIVORAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        TIVORAN_DATA_DIR="${PROJECT_SOURCE_DIR}/data"
        TIVORAN_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 30
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TIVORAN_TEST=1"
                   TIMEOUT 300)
endfunction()

# tivoran_folder_tests(LIBS ... [GUI])
# One test binary per tests/*_test.cpp file of the current folder.
function(tivoran_folder_tests)
    cmake_parse_arguments(ARG "GUI" "PREFIX" "LIBS" ${ARGN})
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
    foreach(src ${test_sources})
        get_filename_component(stem ${src} NAME_WE)
        set(gui_flag)
        if(ARG_GUI)
            set(gui_flag GUI)
        endif()
        tivoran_test(${ARG_PREFIX}${stem} ${gui_flag} SOURCES ${src} LIBS ${ARG_LIBS})
    endforeach()
endfunction()
