# Writes shader_code.h and shader_code.cpp into OUTPUT_DIR from the two compiled
# containers VERTEX_SHADER_DXBC and PIXEL_SHADER_DXBC. The declarations carry the
# real lengths, so sizeof of each array is the length of its container.

function(read_as_initializer path out_initializer out_length)
  file(SIZE ${path} length)
  if(length EQUAL 0)
    message(FATAL_ERROR "${path} is empty")
  endif()
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  # Sixteen bytes to a line (CMake's expressions have no {16}).
  string(REPEAT "0x..," 16 line_pattern)
  string(REGEX REPLACE "(${line_pattern})" "\\1\n    " hex "${hex}")
  string(REGEX REPLACE "\n    $" "" hex "${hex}")
  set(${out_initializer} "    ${hex}" PARENT_SCOPE)
  set(${out_length} ${length} PARENT_SCOPE)
endfunction()

read_as_initializer(${VERTEX_SHADER_DXBC} vertex_bytes vertex_length)
read_as_initializer(${PIXEL_SHADER_DXBC} pixel_bytes pixel_length)

file(WRITE ${OUTPUT_DIR}/shader_code.h
"// Generated at build time from the compiled shader programs; do not edit.
#pragma once

// Compiled vertex program (vs_4_0), a DXBC container.
extern const unsigned char VertexShaderCode[${vertex_length}];
// Compiled pixel program (ps_4_0), a DXBC container.
extern const unsigned char PixelShaderCode[${pixel_length}];
")

file(WRITE ${OUTPUT_DIR}/shader_code.cpp
"// Generated at build time from the compiled shader programs; do not edit.
#include \"shader_code.h\"

const unsigned char VertexShaderCode[${vertex_length}] = {
${vertex_bytes}
};

const unsigned char PixelShaderCode[${pixel_length}] = {
${pixel_bytes}
};
")
