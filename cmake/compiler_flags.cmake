# Every compiler flag of the project, by compiler, in this one file.
#
# What all compilers must give: warnings as errors; single-precision results defined to
# the bit (no fused multiply-add, and on i686 SSE2 arithmetic instead of the x87 default,
# which keeps wider intermediates); on Windows no runtime DLL besides the system's, and
# the same bytes from the same sources.

if(MSVC)
  add_compile_options(/W4 /WX /fp:precise)
  # NOTE: since Visual Studio 2022 /fp:precise no longer contracts a * b + c into a fused
  # multiply-add (that takes /fp:contract), so /fp:precise alone keeps products and sums
  # unfused, as -ffp-contract=off does below (and SSE2 has no fused instruction anyway).
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_compile_options(/arch:SSE2)
  endif()
  # The C and C++ runtime linked in, not loaded from a DLL.
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  # Reproducible objects and links: no time stamps.
  add_compile_options(/Brepro)
  add_link_options(/Brepro)
  # The manifest is our own resource (skeleton/program.rc); the linker must not add one.
  add_link_options(/MANIFEST:NO)
else()
  # GCC and Clang.
  add_compile_options(-Wall -Wextra -Werror -ffp-contract=off)
  if(WIN32)
    add_compile_options(-msse2 -mfpmath=sse)
    add_link_options(-static -s -Wl,--no-insert-timestamp)
  endif()
  if(WITH_SANITIZERS)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()
