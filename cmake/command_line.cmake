# The tools' command lines: library command_line (tests/command_line.h), on CLI11's headers
# (Debian's libcli11-dev; tests/command_line.h says why it and not cxxopts). Only its one
# file includes CLI11, and it is built only for the tools that link it. A folder holding
# nothing but CLI11's headers lets a cross compiler see them without the host's C headers
# (product_timing is built for Windows too).
find_path(CLI11_HEADERS CLI/CLI.hpp NO_CMAKE_FIND_ROOT_PATH)
if(CLI11_HEADERS)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11-headers)
  file(CREATE_LINK ${CLI11_HEADERS}/CLI ${CMAKE_BINARY_DIR}/cli11-headers/CLI SYMBOLIC)
  add_library(command_line STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tests/command_line.cpp)
  target_include_directories(command_line SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/cli11-headers)
elseif(USE_STANDIN AND NOT CMAKE_CROSSCOMPILING)
  # The native build's tools need it; the executables' builds do not.
  message(FATAL_ERROR "CLI11's headers (CLI/CLI.hpp) not found: install libcli11-dev "
    "(bash scripts/install-deps.sh, as root)")
endif()
