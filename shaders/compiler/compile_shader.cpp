// Build-time HLSL compiler: compile_shader <profile> <input.hlsl> <output.dxbc>
//
// Compiles one HLSL program with D3DCompile (entry point "main") and writes the
// compiled container. On Windows it runs as it is; on Linux the build runs it
// under Wine, whose d3dcompiler_47 compiles the HLSL.

#include <windows.h>
#include <d3dcompiler.h>

#include <cstdio>
#include <string>

static bool ReadWholeFile(const char* path, std::string& contents)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        contents.append(buffer, count);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

static bool WriteWholeFile(const char* path, const void* data, size_t length)
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(data, 1, length, file) == length;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: compile_shader <profile> <input.hlsl> <output.dxbc>\n");
        return 2;
    }
    const char* profile = argv[1];
    const char* inputPath = argv[2];
    const char* outputPath = argv[3];

    std::string source;
    if (!ReadWholeFile(inputPath, source)) {
        std::fprintf(stderr, "compile_shader: cannot read %s\n", inputPath);
        return 1;
    }

    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    HRESULT hr = D3DCompile(source.data(), source.size(), inputPath, nullptr, nullptr, "main", profile,
                            D3DCOMPILE_ENABLE_STRICTNESS, 0, &code, &errors);
    // Warnings come back in the error blob even when compilation succeeds.
    if (errors) {
        std::fprintf(stderr, "%.*s", static_cast<int>(errors->GetBufferSize()),
                     static_cast<const char*>(errors->GetBufferPointer()));
        errors->Release();
    }
    if (FAILED(hr) || !code) {
        std::fprintf(stderr, "compile_shader: %s (%s) failed, HRESULT 0x%08lx\n", inputPath, profile,
                     static_cast<unsigned long>(hr));
        if (code)
            code->Release();
        return 1;
    }

    bool written = WriteWholeFile(outputPath, code->GetBufferPointer(), code->GetBufferSize());
    code->Release();
    if (!written) {
        std::fprintf(stderr, "compile_shader: cannot write %s\n", outputPath);
        std::remove(outputPath);
        return 1;
    }
    return 0;
}
