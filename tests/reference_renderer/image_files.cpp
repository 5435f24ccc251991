/*
 * Converts P6 pictures to tightly packed RGB bytes, and such bytes to PNG files. A PNG is built
 * wholly in memory: rows gain filter bytes, are wrapped as a zlib stream, and that stream becomes
 * the single IDAT chunk between IHDR and IEND. Nothing is compressed, so no deflate library is
 * needed.
 */
#include "reference_renderer/image_files.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

std::string ReadPpm(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot open " + path;
    std::string magic;
    int maxval = 0;
    file >> magic >> *width >> *height >> maxval;
    // A '#' comment in the header makes a number fail to parse, so such a file ends here too, with
    // the outputs possibly already changed.
    if (!file || magic != "P6" || maxval != 255 || *width <= 0 || *height <= 0)
        return path + " is not a binary PPM with 8-bit channels";
    file.get();  // the one whitespace byte before the pixels
    rgb->resize((size_t)*width * *height * 3);
    file.read(reinterpret_cast<char*>(rgb->data()), (std::streamsize)rgb->size());
    if (!file)
        return path + " ends before its pixels do";
    return "";
}

namespace {

// The inversions on entry and exit cancel between calls, so passing an earlier result as crc
// continues it over more data.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBigEndian(std::vector<uint8_t>* out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back((uint8_t)(value >> shift));
}

void PutChunk(std::vector<uint8_t>* out, const char* kind, const std::vector<uint8_t>& body)
{
    // The length counts the body alone, while the CRC below also covers the four kind bytes.
    PutBigEndian(out, (uint32_t)body.size());
    std::vector<uint8_t> typed(kind, kind + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out->insert(out->end(), typed.begin(), typed.end());
    PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> raw;  // each row after its filter byte 0
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        // Needs rgb to hold at least width * height * 3 bytes.
        raw.insert(raw.end(), rgb.begin() + (size_t)y * width * 3, rgb.begin() + (size_t)(y + 1) * width * 3);
    }
    std::vector<uint8_t> zlib = {0x78, 0x01};
    // A stored block's length has 16 bits: 70000 bytes become blocks of 65535 and 4465, the second
    // flagged last. With no bytes, one empty last block is still written.
    for (size_t at = 0; at < raw.size() || at == 0;) {
        size_t size = std::min<size_t>(65535, raw.size() - at);
        bool last = at + size == raw.size();
        zlib.push_back(last ? 1 : 0);
        // Deflate wants the length low byte first, then its complement, unlike PNG's big-endian
        // fields.
        zlib.push_back((uint8_t)size), zlib.push_back((uint8_t)(size >> 8));
        zlib.push_back((uint8_t)~size), zlib.push_back((uint8_t)(~size >> 8));
        zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + size);
        at += size;
        if (last)
            break;
    }
    uint32_t a = 1, b = 0;  // Adler-32 of the uncompressed bytes
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(&zlib, (b << 16) | a);

    std::vector<uint8_t> header;
    PutBigEndian(&header, (uint32_t)width);
    PutBigEndian(&header, (uint32_t)height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    PutChunk(&png, "IHDR", header);
    PutChunk(&png, "IDAT", zlib);
    PutChunk(&png, "IEND", {});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Closing comes first, so a short write still releases the file and a failed flush is
    // reported.
    return std::fclose(file) == 0 && written;
}
