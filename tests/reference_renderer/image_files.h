// The picture files the frame check reads and writes: binary PPM in, PNG out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a binary PPM (P6, maxval 255); returns "" or what is wrong.
std::string ReadPpm(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb);

// Writes an 8-bit RGB PNG, its pixels in stored (uncompressed) deflate blocks.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
