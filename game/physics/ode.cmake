# ODE from Debian's libode-dev, found through pkg-config. The physics back end converts
# floats to the library's doubles and hands it 32-bit mesh indices, so the configure step
# checks that the installed build is the one it expects.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ODE REQUIRED IMPORTED_TARGET ode)

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_INCLUDES ${ODE_INCLUDE_DIRS})
set(CMAKE_REQUIRED_DEFINITIONS ${ODE_CFLAGS_OTHER})
check_cxx_source_compiles("
#include <ode/ode.h>
#include <cstdint>
static_assert(sizeof(dReal) == sizeof(double), \"double precision\");
static_assert(sizeof(dTriIndex) == sizeof(std::uint32_t), \"32-bit mesh indices\");
int main() { return 0; }
" ZX_ODE_DOUBLE_32BIT_INDICES)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_DEFINITIONS)
if(NOT ZX_ODE_DOUBLE_32BIT_INDICES)
  message(FATAL_ERROR "ODE must be built in double precision with 32-bit mesh indices (libode-dev)")
endif()
