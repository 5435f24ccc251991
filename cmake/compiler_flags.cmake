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
  # The programs are made for Windows 7 and later: subsystem version 6.01 (link.exe's
  # default for x86 is 6.00). Only on the GUI programs, so that a console tool keeps its
  # subsystem. See the GCC and Clang branch below for why 6 or more matters.
  # NOTE: never built here (no MSVC on Linux).
  add_link_options($<$<BOOL:$<TARGET_PROPERTY:WIN32_EXECUTABLE>>:/SUBSYSTEM:WINDOWS,6.01>)
  # Windows' baseline for an executable: stack cookies, Control Flow Guard, address-space
  # randomisation, data execution prevention, shadow-stack compatibility, and on 32-bit
  # x86 a table of the safe exception handlers. NOTE: never built here (no MSVC on Linux).
  add_compile_options(/GS /guard:cf)
  add_link_options(/guard:cf /DYNAMICBASE /NXCOMPAT /CETCOMPAT)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_link_options(/SAFESEH)
  endif()
else()
  # GCC and Clang.
  add_compile_options(-Wall -Wextra -Werror -ffp-contract=off)
  if(WIN32)
    add_compile_options(-msse2 -mfpmath=sse)
    add_link_options(-static -Wl,--no-insert-timestamp)
    # Release is stripped; RelWithDebInfo and Debug keep DWARF 4 symbols for winedbg
    # (GCC 12 writes DWARF 5 by default, which Wine 8.0's winedbg cannot read).
    add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-gdwarf-4>)
    add_link_options($<$<NOT:$<CONFIG:RelWithDebInfo,Debug>>:-s>)
    # Windows' baseline for an executable, as far as these linkers and the mingw-w64
    # runtime can give it (e2e/pe_rules.py checks the result):
    # - Address-space randomisation and data execution prevention (--dynamicbase and
    #   --nxcompat are both linkers' defaults) and no per-session compatibility shims.
    add_link_options(-Wl,--dynamicbase -Wl,--nxcompat -Wl,--tsaware)
    # - NO_SEH: no structured exception handler lies in these images (the C++ exceptions
    #   of i686 mingw-w64 unwind with DWARF tables, the start-up code writes no frame to
    #   fs:0 and its crash report is a SetUnhandledExceptionFilter filter, which a handler
    #   in kernel32 calls), so the system may refuse any handler that claims to be here.
    #   A SafeSEH table would need a load configuration, which mingw-w64 10 does not have.
    add_link_options(-Wl,--no-seh)
    # - Subsystem and OS version 6.1, Windows 7, the oldest Windows the programs are made
    #   for (the defaults are binutils' 4.0 and lld's 6.0; lld's mingw driver takes the same
    #   four options).
    #   32-bit Windows ends a process whose heap it finds corrupted, rather than letting
    #   it run on, by default only when the executable's subsystem major version is 6 or
    #   more: "Brief Q&A on the HeapEnableTerminationOnCorruption heap information flag",
    #   https://devblogs.microsoft.com/oldnewthing/20131227-00/?p=2243 (the flag itself:
    #   HeapSetInformation, https://learn.microsoft.com/en-us/windows/win32/api/heapapi/nf-heapapi-heapsetinformation).
    #   A version above 6.1 would keep the programs off Windows 7, whose loader refuses
    #   an image made for a later subsystem.
    add_link_options(-Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,1
      -Wl,--major-os-version,6 -Wl,--minor-os-version,1)
    # - No stack cookies: mingw-w64 10's libssp takes its guard value from ADVAPI32's
    #   CryptGenRandom, a DLL the programs may not import, and they copy no input into a
    #   buffer of their own (they only poll two keys), so the cookies would guard nothing.
    # NOTE: Control Flow Guard (-mguard=cf with clang-16 and lld-16) needs the runtime's
    # __guard_check_icall_fptr and _load_config_used; mingw-w64 10 has neither, so the
    # link fails (or, with cf-nochecks, marks the image GUARD_CF without the tables).
  endif()
  if(WITH_SANITIZERS)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # -O1 and line tables only: AddressSanitizer's documented level for reasonable speed,
    # and the file and line of every frame its reports and UndefinedBehaviorSanitizer's
    # name. At RelWithDebInfo's -O2 -g an instrumented test file took twice as long to
    # compile or more (cube_grid_scene_test.cpp 14.3 s against 6.3 s), and this build is
    # the largest part of the test command's compiling.
    set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  endif()
endif()
