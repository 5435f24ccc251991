# The mingw-w64 cross compilers for 32-bit Windows, found by name on the PATH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The default "win32" thread model for the programs; the cross-built tests take the
# "posix" one, since GoogleTest needs std::mutex (MINGW_THREADS=posix).
if(MINGW_THREADS STREQUAL "posix")
  set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
  set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
else()
  set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
  set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
endif()
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
foreach(tool ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER} ${CMAKE_RC_COMPILER})
  find_program(tool_path_${tool} ${tool} NO_CACHE)
  if(NOT tool_path_${tool})
    message(FATAL_ERROR "${tool} not found: install g++-mingw-w64-i686 (bash scripts/install-deps.sh, as root)")
  endif()
endforeach()

# Debian's sysroot; elsewhere the compilers find their own.
if(EXISTS /usr/i686-w64-mingw32)
  set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
endif()

# Cross-built test programs run under Wine, in the user's full prefix, made ready first.
find_program(WINE_PROGRAM wine)
find_program(BASH_PROGRAM bash)
if(WINE_PROGRAM AND BASH_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BASH_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-full-prefix.sh)
endif()
