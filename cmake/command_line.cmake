# CLI11 (Debian's libcli11-dev, header-only) reads the tools' command lines; tests/command_line.h
# says why it and not cxxopts. Target command_line: its headers, as system headers. A folder
# holding nothing but them lets a cross compiler see CLI11 without the host's C headers
# (product_timing is built for Windows too).
find_path(CLI11_HEADERS CLI/CLI.hpp NO_CMAKE_FIND_ROOT_PATH)
if(CLI11_HEADERS)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/cli11-headers)
  file(CREATE_LINK ${CLI11_HEADERS}/CLI ${CMAKE_BINARY_DIR}/cli11-headers/CLI SYMBOLIC)
  add_library(command_line INTERFACE)
  target_include_directories(command_line SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/cli11-headers)
elseif(USE_STANDIN AND NOT CMAKE_CROSSCOMPILING)
  # The native build's tools need it; the executables' builds do not.
  message(FATAL_ERROR "CLI11's headers (CLI/CLI.hpp) not found: install libcli11-dev "
    "(bash scripts/install-deps.sh, as root)")
endif()
