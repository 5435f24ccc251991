# Clang and lld for 32-bit Windows, on the mingw-w64 headers and libraries and the C++
# library of the mingw-w64 GCC (which is asked where they are), so that the same code is
# also built and tested with a second compiler.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)

# The same thread models as cmake/i686-w64-mingw32.cmake: "win32" for the programs,
# "posix" for the cross-built tests (MINGW_THREADS=posix).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MINGW_THREADS)
if(MINGW_THREADS STREQUAL "posix")
  set(MINGW_GCC ${MINGW_TRIPLE}-g++-posix)
else()
  set(MINGW_GCC ${MINGW_TRIPLE}-g++)
endif()

function(ask_mingw_gcc variable option)
  execute_process(COMMAND ${MINGW_GCC} ${option} OUTPUT_VARIABLE answer
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT IS_ABSOLUTE "${answer}" OR NOT EXISTS "${answer}")
    message(FATAL_ERROR "${MINGW_GCC} ${option} gave \"${answer}\": "
                        "Clang needs the mingw-w64 GCC's headers and libraries")
  endif()
  get_filename_component(answer "${answer}" REALPATH)
  set(${variable} "${answer}" PARENT_SCOPE)
endfunction()
ask_mingw_gcc(MINGW_CXX_HEADERS -print-file-name=include/c++)
ask_mingw_gcc(MINGW_LIBGCC -print-libgcc-file-name)
ask_mingw_gcc(MINGW_KERNEL32 -print-file-name=libkernel32.a)
get_filename_component(MINGW_GCC_LIBRARIES "${MINGW_LIBGCC}" DIRECTORY)
get_filename_component(MINGW_SYSTEM_LIBRARIES "${MINGW_KERNEL32}" DIRECTORY)
get_filename_component(CMAKE_SYSROOT "${MINGW_SYSTEM_LIBRARIES}" DIRECTORY)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# NOTE: Clang looks for the C++ headers under the sysroot, where Debian has none.
set(CMAKE_CXX_FLAGS_INIT "-isystem ${MINGW_CXX_HEADERS} -isystem ${MINGW_CXX_HEADERS}/${MINGW_TRIPLE}")
# NOTE: -B makes Clang take crtbegin.o and crtend.o from the GCC's folder too. The
# sysroot's own are empty stubs, and without GCC's, which register the image's DWARF unwind
# tables with libgcc, every C++ throw ends in std::terminate.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -B${MINGW_GCC_LIBRARIES} -L${MINGW_GCC_LIBRARIES}")
if(MINGW_THREADS STREQUAL "posix")
  # The "posix" C++ library calls winpthread, which that GCC links by itself.
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -pthread")
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Cross-built test programs run under Wine, in the user's full prefix, made ready first.
find_program(WINE_PROGRAM wine)
find_program(BASH_PROGRAM bash)
if(WINE_PROGRAM AND BASH_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BASH_PROGRAM} ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-full-prefix.sh)
endif()
