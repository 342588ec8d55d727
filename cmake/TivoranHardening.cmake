# The hardening a distribution package gets, for every program, library and module of the
# project: stack protector, fortified libc calls in optimised builds, position-independent code
# (PIE programs) and a read-only relocation table bound at start.
include(CheckPIESupported)
include(CheckCXXSourceCompiles)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(OUTPUT_VARIABLE tivoran_pie_output LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(WARNING "The linker cannot make position-independent programs: ${tivoran_pie_output}")
endif()

add_compile_options(-fstack-protector-strong)
add_link_options(LINKER:-z,relro,-z,now)

# _FORTIFY_SOURCE needs optimisation, and a compiler (or CXXFLAGS) that already sets it must not
# see it set a second time: that is a redefinition warning.
set(CMAKE_REQUIRED_FLAGS -O2)
check_cxx_source_compiles([[
#ifdef _FORTIFY_SOURCE
#error "_FORTIFY_SOURCE is already defined"
#endif
int main() { return 0; }
]] TIVORAN_FORTIFY_SOURCE_UNSET)
unset(CMAKE_REQUIRED_FLAGS)
if(TIVORAN_FORTIFY_SOURCE_UNSET)
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
