// What the render device's tests read back from the stand-in: the Direct3D, DXGI and
// error-box calls of the journal, the thirteen handles by name, and byte images.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "skeleton/device_objects.h"
#include "standin/test_control.h"

// Direct3D and DXGI calls, releases and error boxes: everything the render device does.
inline bool IsDeviceCall(const std::string& name)
{
    return name.rfind("D3D11", 0) == 0 || name.rfind("ID3D11", 0) == 0 || name.rfind("IDXGI", 0) == 0 ||
           name.rfind("IUnknown::", 0) == 0 || name == "MessageBoxA";
}

inline std::vector<const Standin::Call*> DeviceCalls()
{
    std::vector<const Standin::Call*> calls;
    for (const Standin::Call& call : Standin::Journal()) {
        if (IsDeviceCall(call.Name)) {
            calls.push_back(&call);
        }
    }
    return calls;
}

// "Name(arguments)" of each device call, for comparing whole sequences.
inline std::vector<std::string> DeviceCallTexts()
{
    std::vector<std::string> texts;
    for (const Standin::Call* call : DeviceCalls()) {
        texts.push_back(call->Text());
    }
    return texts;
}

inline std::vector<std::string> DeviceCallNames()
{
    std::vector<std::string> names;
    for (const Standin::Call* call : DeviceCalls()) {
        names.push_back(call->Name);
    }
    return names;
}

// The objects given up, in order.
inline std::vector<std::string> ReleasedObjects()
{
    std::vector<std::string> names;
    for (const Standin::Call* call : Standin::CallsNamed("IUnknown::Release")) {
        names.push_back(call->Arguments);
    }
    return names;
}

struct NamedHandle {
    std::string Name;
    const void* Value;
};

// The thirteen handles in the order ReleaseDeviceObjects must give them up.
inline std::vector<NamedHandle> HandlesInReleaseOrder()
{
    return {
        {"RasterizerState", RasterizerState},
        {"DepthStencilTexture", DepthStencilTexture},
        {"DepthStencilView", DepthStencilView},
        {"ConstantBuffer", ConstantBuffer},
        {"VertexBuffer", VertexBuffer},
        {"InputLayout", InputLayout},
        {"VertexShader", VertexShader},
        {"PixelShader", PixelShader},
        {"RenderTargetView", RenderTargetView},
        {"BackBuffer", BackBuffer},
        {"SwapChain", SwapChain},
        {"Context", Context},
        {"Device", Device},
    };
}

// Stand-in names of the handles that are set, in release order.
inline std::vector<std::string> ObjectsOfSetHandles()
{
    std::vector<std::string> names;
    for (const NamedHandle& handle : HandlesInReleaseOrder()) {
        if (handle.Value != NULL) {
            names.push_back(Standin::NameOf(handle.Value));
        }
    }
    return names;
}

template <class T>
std::vector<unsigned char> BytesOf(const T& value)
{
    std::vector<unsigned char> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

inline std::vector<unsigned char> BytesOf(const void* data, size_t size)
{
    const unsigned char* begin = (const unsigned char*)data;
    return std::vector<unsigned char>(begin, begin + size);
}

// The identity matrix as 64 bytes, written out here rather than taken from the code.
inline std::vector<unsigned char> IdentityBytes()
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return BytesOf(identity);
}
