// Simulated Direct3D 11 and DXGI: objects with reference counts and descriptions, buffers
// that hold their bytes, views on their resources, and the pipeline state bound on the
// immediate context. Argument checks follow what the real runtime rejects.
#include <cstring>
#include <functional>
#include <memory>

#include "standin/dxbc.h"
#include "standin/standin_internal.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ID3D11Texture2D = {0x6f15aaf2, 0xd208, 0x4e89, {0x9a, 0xb4, 0x48, 0x95, 0x35, 0xd3, 0x4f, 0x9c}};

bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

namespace Standin {

namespace {

std::string Describe(const D3D11_BUFFER_DESC& d)
{
    return "{ByteWidth=" + Arg(d.ByteWidth) + ", Usage=" + Arg((int)d.Usage) + ", BindFlags=" + Hex(d.BindFlags) +
           ", CPUAccessFlags=" + Hex(d.CPUAccessFlags) + ", MiscFlags=" + Hex(d.MiscFlags) +
           ", StructureByteStride=" + Arg(d.StructureByteStride) + "}";
}

std::string Describe(const D3D11_SUBRESOURCE_DATA* d)
{
    if (d == NULL) {
        return "NULL";
    }
    return std::string("{pSysMem=") + (d->pSysMem ? "data" : "NULL") + ", SysMemPitch=" + Arg(d->SysMemPitch) +
           ", SysMemSlicePitch=" + Arg(d->SysMemSlicePitch) + "}";
}

std::string Describe(const D3D11_TEXTURE2D_DESC& d)
{
    return "{Width=" + Arg(d.Width) + ", Height=" + Arg(d.Height) + ", MipLevels=" + Arg(d.MipLevels) +
           ", ArraySize=" + Arg(d.ArraySize) + ", Format=" + Arg((int)d.Format) +
           ", SampleDesc={Count=" + Arg(d.SampleDesc.Count) + ", Quality=" + Arg(d.SampleDesc.Quality) +
           "}, Usage=" + Arg((int)d.Usage) + ", BindFlags=" + Hex(d.BindFlags) +
           ", CPUAccessFlags=" + Hex(d.CPUAccessFlags) + ", MiscFlags=" + Hex(d.MiscFlags) + "}";
}

std::string Describe(const DXGI_SWAP_CHAIN_DESC& d)
{
    const DXGI_MODE_DESC& b = d.BufferDesc;
    return "{BufferDesc={Width=" + Arg(b.Width) + ", Height=" + Arg(b.Height) +
           ", RefreshRate=" + Arg(b.RefreshRate.Numerator) + "/" + Arg(b.RefreshRate.Denominator) +
           ", Format=" + Arg((int)b.Format) + ", ScanlineOrdering=" + Arg((int)b.ScanlineOrdering) +
           ", Scaling=" + Arg((int)b.Scaling) + "}, SampleDesc={Count=" + Arg(d.SampleDesc.Count) +
           ", Quality=" + Arg(d.SampleDesc.Quality) + "}, BufferUsage=" + Hex(d.BufferUsage) +
           ", BufferCount=" + Arg(d.BufferCount) + ", OutputWindow=" + Handle(d.OutputWindow) +
           ", Windowed=" + Arg(d.Windowed) + ", SwapEffect=" + Arg((int)d.SwapEffect) + ", Flags=" + Hex(d.Flags) + "}";
}

std::string Describe(const D3D11_RASTERIZER_DESC& d)
{
    return "{FillMode=" + Arg((int)d.FillMode) + ", CullMode=" + Arg((int)d.CullMode) +
           ", FrontCounterClockwise=" + Arg(d.FrontCounterClockwise) + ", DepthBias=" + Arg(d.DepthBias) +
           ", DepthBiasClamp=" + Arg(d.DepthBiasClamp) + ", SlopeScaledDepthBias=" + Arg(d.SlopeScaledDepthBias) +
           ", DepthClipEnable=" + Arg(d.DepthClipEnable) + ", ScissorEnable=" + Arg(d.ScissorEnable) +
           ", MultisampleEnable=" + Arg(d.MultisampleEnable) +
           ", AntialiasedLineEnable=" + Arg(d.AntialiasedLineEnable) + "}";
}

std::string Describe(const D3D11_INPUT_ELEMENT_DESC& e)
{
    return "{" + Arg(e.SemanticName) + ", " + Arg(e.SemanticIndex) + ", Format=" + Arg((int)e.Format) +
           ", InputSlot=" + Arg(e.InputSlot) + ", AlignedByteOffset=" + Arg(e.AlignedByteOffset) +
           ", InputSlotClass=" + Arg((int)e.InputSlotClass) + ", InstanceDataStepRate=" + Arg(e.InstanceDataStepRate) +
           "}";
}

std::string Describe(const D3D11_VIEWPORT& v)
{
    return "{TopLeftX=" + Arg(v.TopLeftX) + ", TopLeftY=" + Arg(v.TopLeftY) + ", Width=" + Arg(v.Width) +
           ", Height=" + Arg(v.Height) + ", MinDepth=" + Arg(v.MinDepth) + ", MaxDepth=" + Arg(v.MaxDepth) + "}";
}

// A buffer's memory. A discarding map gives the buffer new memory and leaves the old to
// the draws that still read it; a map without overwriting hands out the memory itself.
typedef std::shared_ptr<std::vector<unsigned char>> Memory;

struct Buffer : Counted<ID3D11Buffer> {
    Buffer(const D3D11_BUFFER_DESC& desc)
        : Counted("ID3D11Buffer"), Desc(desc), Bytes(std::make_shared<std::vector<unsigned char>>(desc.ByteWidth))
    {
    }
    D3D11_BUFFER_DESC Desc;
    Memory Bytes;
    Memory Mapped;  // what the program writes while mapped
    bool IsMapped = false;
};

struct Texture2D : Counted<ID3D11Texture2D> {
    Texture2D(const D3D11_TEXTURE2D_DESC& desc) : Counted("ID3D11Texture2D"), Desc(desc) {}
    D3D11_TEXTURE2D_DESC Desc;
};

struct RenderTargetView : Counted<ID3D11RenderTargetView> {
    RenderTargetView(ID3D11Resource* resource) : Counted("ID3D11RenderTargetView"), Resource(resource) {}
    ID3D11Resource* Resource;
};

struct DepthStencilView : Counted<ID3D11DepthStencilView> {
    DepthStencilView(ID3D11Resource* resource) : Counted("ID3D11DepthStencilView"), Resource(resource) {}
    ID3D11Resource* Resource;
};

struct InputLayout : Counted<ID3D11InputLayout> {
    InputLayout() : Counted("ID3D11InputLayout") {}
};

struct VertexShader : Counted<ID3D11VertexShader> {
    VertexShader() : Counted("ID3D11VertexShader") {}
};

struct PixelShader : Counted<ID3D11PixelShader> {
    PixelShader() : Counted("ID3D11PixelShader") {}
};

struct RasterizerState : Counted<ID3D11RasterizerState> {
    RasterizerState() : Counted("ID3D11RasterizerState") {}
};

struct Output : Counted<IDXGIOutput> {
    Output() : Counted("IDXGIOutput") {}
};

Pipeline Bound;

const HRESULT DxgiErrorInvalidCall = (HRESULT)0x887A0001;

Texture2D* AsTexture(ID3D11Resource* resource)
{
    return dynamic_cast<Texture2D*>(resource);
}

// Faults: the call is journaled, then fails with the requested result and no object.
#define FAIL_IF_ASKED(name, arguments, out) \
    long long fault;                        \
    if (Enter(name, arguments, &fault)) {   \
        if ((out) != NULL)                  \
            *(out) = NULL;                  \
        Leave(fault);                       \
        return (HRESULT)fault;              \
    }

// The elements against the vertex program's input signature. A damaged container is
// E_FAIL, as the runtime answers; a missing or unknown element and, stricter than Wine
// (which only warns), a format that does not fit the input are E_INVALIDARG.
HRESULT CheckLayout(const D3D11_INPUT_ELEMENT_DESC* descs, UINT count, const void* code, SIZE_T length)
{
    if (descs == NULL || count == 0 || count > 32 || code == NULL) {
        return E_INVALIDARG;
    }
    DxbcInputElement elements[32];
    for (UINT i = 0; i < count; ++i) {
        elements[i] = DxbcInputElement{descs[i].SemanticName, descs[i].SemanticIndex, (unsigned)descs[i].Format};
    }
    switch (DxbcCheckInputLayout(code, length, elements, count)) {
    case DxbcLayoutOk:
        return S_OK;
    case DxbcLayoutBadContainer:
        return E_FAIL;
    default:
        return E_INVALIDARG;
    }
}

// Where a creating call puts its object: "out", or "NULL" when the caller only asks for
// its arguments to be checked.
std::string Out(const void* out)
{
    return out != NULL ? "out" : "NULL";
}

// The end of every creating call. Refused arguments give E_INVALIDARG and no object;
// accepted ones with no place for the object give S_FALSE and make nothing, as the
// runtime's validation-only calls do; otherwise make() gives the new object.
template <class Interface, class Make>
HRESULT Finish(bool valid, Interface** out, Make make)
{
    if (!valid) {
        if (out != NULL)
            *out = NULL;
        Leave(E_INVALIDARG);
        return E_INVALIDARG;
    }
    if (out == NULL) {
        Leave(S_FALSE);
        return S_FALSE;
    }
    Interface* object = make();
    *out = object;
    Leave(S_OK, object);
    return S_OK;
}

// What a swap chain's buffers can be: R16G16B16A16_FLOAT, R10G10B10A2_UNORM,
// R8G8B8A8_UNORM(_SRGB), B8G8R8A8_UNORM(_SRGB).
bool IsDisplayFormat(DXGI_FORMAT format)
{
    return format == 10 || format == 24 || format == DXGI_FORMAT_R8G8B8A8_UNORM || format == 29 || format == 87 ||
           format == 91;
}

bool IsDepthFormat(DXGI_FORMAT format)
{
    // D32_FLOAT_S8X24_UINT, D32_FLOAT, D24_UNORM_S8_UINT, D16_UNORM
    return format == 20 || format == DXGI_FORMAT_D32_FLOAT || format == 45 || format == 55;
}

// DXGI_SWAP_CHAIN_DESC's rules: a known swap effect with its buffer count (the flip
// effects take 2 to 16 buffers and no multisampling), a sample count the device supports
// (1, 2, 4 or 8, at quality 0, the one level the stand-in's device reports), and known
// usage bits that include a use of the buffers.
bool SwapChainDescriptionValid(const DXGI_SWAP_CHAIN_DESC& d)
{
    const UINT count = d.SampleDesc.Count;
    bool samplesValid = (count == 1 || count == 2 || count == 4 || count == 8) && d.SampleDesc.Quality == 0;
    const UINT knownUsage = DXGI_USAGE_SHADER_INPUT | DXGI_USAGE_RENDER_TARGET_OUTPUT | DXGI_USAGE_BACK_BUFFER |
                            DXGI_USAGE_SHARED | DXGI_USAGE_READ_ONLY | DXGI_USAGE_DISCARD_ON_PRESENT |
                            DXGI_USAGE_UNORDERED_ACCESS;
    bool usageValid = (d.BufferUsage & ~knownUsage) == 0 &&
                      (d.BufferUsage &
                       (DXGI_USAGE_SHADER_INPUT | DXGI_USAGE_RENDER_TARGET_OUTPUT | DXGI_USAGE_UNORDERED_ACCESS)) != 0;
    bool effectValid;
    switch (d.SwapEffect) {
    case DXGI_SWAP_EFFECT_DISCARD:
    case DXGI_SWAP_EFFECT_SEQUENTIAL:
        effectValid = d.BufferCount >= 1 && d.BufferCount <= 16;
        break;
    case DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL:
    case DXGI_SWAP_EFFECT_FLIP_DISCARD:
        effectValid = d.BufferCount >= 2 && d.BufferCount <= 16 && count == 1;
        break;
    default:
        effectValid = false;
    }
    return samplesValid && usageValid && effectValid && IsDisplayFormat(d.BufferDesc.Format);
}

bool BufferDescriptionValid(const D3D11_BUFFER_DESC& d, const D3D11_SUBRESOURCE_DATA* initialData)
{
    if (d.ByteWidth == 0) {
        return false;
    }
    // A constant buffer is bound as nothing else, in whole registers, at most 4096 of them.
    if ((d.BindFlags & D3D11_BIND_CONSTANT_BUFFER) != 0 &&
        (d.BindFlags != D3D11_BIND_CONSTANT_BUFFER || d.ByteWidth % 16 != 0 || d.ByteWidth > 65536)) {
        return false;
    }
    switch (d.Usage) {
    case D3D11_USAGE_DEFAULT:
        return d.CPUAccessFlags == 0;
    case D3D11_USAGE_IMMUTABLE:
        return d.CPUAccessFlags == 0 && initialData != NULL;
    case D3D11_USAGE_DYNAMIC:
        return d.CPUAccessFlags == D3D11_CPU_ACCESS_WRITE;
    case D3D11_USAGE_STAGING:
        return d.BindFlags == 0 && d.CPUAccessFlags != 0;
    }
    return false;
}

bool TextureDescriptionValid(const D3D11_TEXTURE2D_DESC& d)
{
    if (d.Width == 0 || d.Height == 0 || d.Width > 16384 || d.Height > 16384 || d.ArraySize == 0 ||
        d.SampleDesc.Count == 0) {
        return false;
    }
    if (d.Usage == D3D11_USAGE_DEFAULT && d.CPUAccessFlags != 0) {
        return false;
    }
    // Depth goes with a depth format, only on the GPU, and never with a colour target.
    bool depthBound = (d.BindFlags & D3D11_BIND_DEPTH_STENCIL) != 0;
    if (depthBound && (!IsDepthFormat(d.Format) || d.Usage != D3D11_USAGE_DEFAULT)) {
        return false;
    }
    if (IsDepthFormat(d.Format) && (d.BindFlags & D3D11_BIND_RENDER_TARGET) != 0) {
        return false;
    }
    return true;
}

// A shader blob is taken only whole and intact (structure, recorded size and checksum)
// and only for its own stage.
bool ShaderCodeValid(const void* code, SIZE_T length, uint32_t programType)
{
    DxbcShaderVersion version;
    return code != NULL && DxbcCheckContainer(code, length) == DxbcOk &&
           DxbcReadShaderVersion(code, length, &version) && version.ProgramType == programType;
}

struct DeviceContext;
void ReleaseBindings(DeviceContext* context);

// Whether the device reports MapNoOverwriteOnDynamicConstantBuffer; the stand-in's does not
// unless a test asks for one that does.
bool NoOverwriteOnConstantBuffers = false;

struct Device : Counted<ID3D11Device> {
    Device() : Counted("ID3D11Device") {}

    // Gone with the program's last reference: its immediate context lets go of what it binds.
    void LastReferenceGone() override { ReleaseBindings(Immediate); }

    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D11_FEATURE Feature, void* pFeatureSupportData,
                                                  UINT FeatureSupportDataSize) override
    {
        long long fault;
        if (Enter("ID3D11Device::CheckFeatureSupport", Join({Arg((int)Feature), "out", Arg(FeatureSupportDataSize)}),
                  &fault)) {
            Leave(fault);
            return (HRESULT)fault;
        }
        if (Feature != D3D11_FEATURE_D3D11_OPTIONS || pFeatureSupportData == NULL ||
            FeatureSupportDataSize != sizeof(D3D11_FEATURE_DATA_D3D11_OPTIONS)) {
            Leave(E_INVALIDARG);
            return E_INVALIDARG;
        }
        D3D11_FEATURE_DATA_D3D11_OPTIONS options = {};
        options.MapNoOverwriteOnDynamicConstantBuffer = NoOverwriteOnConstantBuffers;
        std::memcpy(pFeatureSupportData, &options, sizeof options);
        Leave(S_OK);
        return S_OK;
    }

    DeviceContext* Immediate = nullptr;

    HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData,
                                           ID3D11Buffer** ppBuffer) override
    {
        FAIL_IF_ASKED("ID3D11Device::CreateBuffer",
                      Join({pDesc ? Describe(*pDesc) : "NULL", Describe(pInitialData), Out(ppBuffer)}), ppBuffer);
        if (pInitialData != NULL && pDesc != NULL) {
            AttachData(pInitialData->pSysMem, pDesc->ByteWidth);
        }
        bool valid = pDesc != NULL && BufferDescriptionValid(*pDesc, pInitialData) &&
                     (pInitialData == NULL || pInitialData->pSysMem != NULL);
        return Finish(valid, ppBuffer, [&]() -> ID3D11Buffer* {
            Buffer* buffer = new Buffer(*pDesc);
            if (pInitialData != NULL) {
                std::memcpy(buffer->Bytes->data(), pInitialData->pSysMem, pDesc->ByteWidth);
            }
            return buffer;
        });
    }

    HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* pDesc,
                                              const D3D11_SUBRESOURCE_DATA* pInitialData,
                                              ID3D11Texture2D** ppTexture2D) override
    {
        FAIL_IF_ASKED("ID3D11Device::CreateTexture2D",
                      Join({pDesc ? Describe(*pDesc) : "NULL", Describe(pInitialData), Out(ppTexture2D)}), ppTexture2D);
        bool valid = pDesc != NULL && TextureDescriptionValid(*pDesc) &&
                     (pInitialData == NULL || pInitialData->pSysMem != NULL);
        return Finish(valid, ppTexture2D, [&]() -> ID3D11Texture2D* { return new Texture2D(*pDesc); });
    }

    // With no description a view covers the whole texture in its own format, which the
    // texture's bind flags must allow.
    HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D11Resource* pResource,
                                                     const D3D11_RENDER_TARGET_VIEW_DESC* pDesc,
                                                     ID3D11RenderTargetView** ppRTView) override
    {
        FAIL_IF_ASKED("ID3D11Device::CreateRenderTargetView",
                      Join({Handle(pResource), pDesc ? "desc" : "NULL", Out(ppRTView)}), ppRTView);
        Texture2D* texture = AsTexture(pResource);
        bool valid = texture != nullptr && (texture->Desc.BindFlags & D3D11_BIND_RENDER_TARGET) != 0;
        return Finish(valid, ppRTView, [&]() -> ID3D11RenderTargetView* { return new RenderTargetView(pResource); });
    }

    HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D11Resource* pResource,
                                                     const D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                                     ID3D11DepthStencilView** ppDepthStencilView) override
    {
        FAIL_IF_ASKED("ID3D11Device::CreateDepthStencilView",
                      Join({Handle(pResource), pDesc ? "desc" : "NULL", Out(ppDepthStencilView)}), ppDepthStencilView);
        Texture2D* texture = AsTexture(pResource);
        bool valid = texture != nullptr && (texture->Desc.BindFlags & D3D11_BIND_DEPTH_STENCIL) != 0;
        return Finish(valid, ppDepthStencilView,
                      [&]() -> ID3D11DepthStencilView* { return new DepthStencilView(pResource); });
    }

    HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements,
                                                const void* pShaderBytecodeWithInputSignature, SIZE_T BytecodeLength,
                                                ID3D11InputLayout** ppInputLayout) override
    {
        std::vector<std::string> elements;
        for (UINT i = 0; pInputElementDescs != NULL && i < NumElements; ++i) {
            elements.push_back(Describe(pInputElementDescs[i]));
        }
        FAIL_IF_ASKED("ID3D11Device::CreateInputLayout",
                      Join({"[" + Join(elements) + "]", Arg(NumElements), "code",
                            Arg((unsigned long long)BytecodeLength), Out(ppInputLayout)}),
                      ppInputLayout);
        AttachData(pShaderBytecodeWithInputSignature, BytecodeLength);
        HRESULT checked = CheckLayout(pInputElementDescs, NumElements, pShaderBytecodeWithInputSignature,
                                      BytecodeLength);
        if (checked != S_OK || ppInputLayout == NULL) {
            if (ppInputLayout != NULL)
                *ppInputLayout = NULL;
            // With no place for the layout the call only checks its arguments.
            checked = checked != S_OK ? checked : S_FALSE;
            Leave(checked);
            return checked;
        }
        InputLayout* layout = new InputLayout();
        *ppInputLayout = layout;
        Leave(S_OK, static_cast<ID3D11InputLayout*>(layout));
        return S_OK;
    }

    template <class Shader, class Interface>
    HRESULT CreateShader(const char* name, uint32_t programType, const void* code, SIZE_T length,
                         ID3D11ClassLinkage* linkage, Interface** out)
    {
        FAIL_IF_ASKED(name, Join({"code", Arg((unsigned long long)length), Handle(linkage), Out(out)}), out);
        AttachData(code, length);
        return Finish(ShaderCodeValid(code, length, programType), out, [&]() -> Interface* { return new Shader(); });
    }

    HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                 ID3D11ClassLinkage* pClassLinkage,
                                                 ID3D11VertexShader** ppVertexShader) override
    {
        return CreateShader<VertexShader>("ID3D11Device::CreateVertexShader", DxbcVertexProgram, pShaderBytecode,
                                          BytecodeLength, pClassLinkage, ppVertexShader);
    }

    HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength,
                                                ID3D11ClassLinkage* pClassLinkage,
                                                ID3D11PixelShader** ppPixelShader) override
    {
        return CreateShader<PixelShader>("ID3D11Device::CreatePixelShader", DxbcPixelProgram, pShaderBytecode,
                                         BytecodeLength, pClassLinkage, ppPixelShader);
    }

    HRESULT STDMETHODCALLTYPE CreateRasterizerState(const D3D11_RASTERIZER_DESC* pRasterizerDesc,
                                                    ID3D11RasterizerState** ppRasterizerState) override
    {
        FAIL_IF_ASKED("ID3D11Device::CreateRasterizerState",
                      Join({pRasterizerDesc ? Describe(*pRasterizerDesc) : "NULL", Out(ppRasterizerState)}),
                      ppRasterizerState);
        const D3D11_RASTERIZER_DESC* d = pRasterizerDesc;
        bool valid = d != NULL && (d->FillMode == D3D11_FILL_SOLID || d->FillMode == D3D11_FILL_WIREFRAME) &&
                     (d->CullMode == D3D11_CULL_NONE || d->CullMode == D3D11_CULL_FRONT ||
                      d->CullMode == D3D11_CULL_BACK);
        return Finish(valid, ppRasterizerState, [&]() -> ID3D11RasterizerState* { return new RasterizerState(); });
    }
};

// A call with no result. Its arguments are only formatted while recording.
#define Note(name, arguments)                                        \
    long long unused;                                                \
    Enter(name, Recording() ? (arguments) : std::string(), &unused); \
    struct LeaveAtEnd {                                              \
        ~LeaveAtEnd() { Leave(0); }                                  \
    } leaveAtEnd

// The object behind an interface pointer, or nullptr for NULL or a foreign object.
Object* ObjectOf(IUnknown* unknown)
{
    return unknown != NULL ? dynamic_cast<Object*>(unknown) : nullptr;
}

// Binding holds the new object and lets go of the old one, as the context's Set* calls do.
template <class Interface>
void Rebind(Interface*& slot, Interface* object)
{
    if (Object* bound = ObjectOf(object)) {
        bound->Bind();
    }
    if (Object* old = ObjectOf(slot)) {
        old->Unbind();
    }
    slot = object;
}

// A draw the GPU has not got to yet: it reads the constant buffer's memory as it is then.
struct PendingDraw {
    long Call;
    Memory Constants;
};
std::vector<PendingDraw> PendingDraws;
std::function<void(const std::vector<unsigned char>&)> DrawWatcher;

Texture2D* TextureOf(ID3D11View* view)
{
    if (auto* target = dynamic_cast<RenderTargetView*>(view)) {
        return AsTexture(target->Resource);
    }
    if (auto* depth = dynamic_cast<DepthStencilView*>(view)) {
        return AsTexture(depth->Resource);
    }
    return nullptr;
}

// A depth buffer goes with render targets of its own size and sample count.
bool DepthFitsTargets(UINT count, ID3D11RenderTargetView* const* targets, ID3D11DepthStencilView* depth)
{
    Texture2D* depthTexture = TextureOf(depth);
    if (depthTexture == nullptr) {
        return true;
    }
    for (UINT i = 0; i < count; ++i) {
        Texture2D* target = TextureOf(targets[i]);
        if (target != nullptr &&
            (target->Desc.Width != depthTexture->Desc.Width || target->Desc.Height != depthTexture->Desc.Height ||
             target->Desc.SampleDesc.Count != depthTexture->Desc.SampleDesc.Count)) {
            return false;
        }
    }
    return true;
}

struct DeviceContext : Counted<ID3D11DeviceContext> {
    // Like the platform's immediate context, it holds a reference on its device while the
    // program holds one on it.
    explicit DeviceContext(Device* device) : Counted("ID3D11DeviceContext"), Owner(device)
    {
        Owner->AddReference();
        Owner->Immediate = this;
    }
    void LastReferenceGone() override { Owner->DropReference(); }
    Device* Owner;

    void STDMETHODCALLTYPE IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppVertexBuffers,
                                              const UINT* pStrides, const UINT* pOffsets) override
    {
        Note("ID3D11DeviceContext::IASetVertexBuffers",
             Join({Arg(StartSlot), Arg(NumBuffers), "[" + Handle(ppVertexBuffers ? ppVertexBuffers[0] : NULL) + "]",
                   "[" + (pStrides ? Arg(pStrides[0]) : "NULL") + "]",
                   "[" + (pOffsets ? Arg(pOffsets[0]) : "NULL") + "]"}));
        if (StartSlot == 0 && NumBuffers >= 1) {
            Rebind(Bound.VertexBuffer, ppVertexBuffers[0]);
            Bound.VertexStride = pStrides[0];
            Bound.VertexOffset = pOffsets[0];
        }
    }

    void STDMETHODCALLTYPE IASetInputLayout(ID3D11InputLayout* pInputLayout) override
    {
        Note("ID3D11DeviceContext::IASetInputLayout", Handle(pInputLayout));
        Rebind(Bound.InputLayout, pInputLayout);
    }

    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY Topology) override
    {
        Note("ID3D11DeviceContext::IASetPrimitiveTopology", Arg((int)Topology));
        Bound.Topology = Topology;
    }

    void STDMETHODCALLTYPE VSSetShader(ID3D11VertexShader* pVertexShader, ID3D11ClassInstance* const* ppClassInstances,
                                       UINT NumClassInstances) override
    {
        Note("ID3D11DeviceContext::VSSetShader",
             Join({Handle(pVertexShader), ppClassInstances ? "instances" : "NULL", Arg(NumClassInstances)}));
        Rebind(Bound.VertexShader, pVertexShader);
    }

    void STDMETHODCALLTYPE VSSetConstantBuffers(UINT StartSlot, UINT NumBuffers,
                                                ID3D11Buffer* const* ppConstantBuffers) override
    {
        Note("ID3D11DeviceContext::VSSetConstantBuffers",
             Join({Arg(StartSlot), Arg(NumBuffers),
                   "[" + Handle(ppConstantBuffers ? ppConstantBuffers[0] : NULL) + "]"}));
        if (StartSlot == 0 && NumBuffers >= 1) {
            Rebind(Bound.VertexConstantBuffer, ppConstantBuffers[0]);
        }
    }

    void STDMETHODCALLTYPE RSSetViewports(UINT NumViewports, const D3D11_VIEWPORT* pViewports) override
    {
        Note("ID3D11DeviceContext::RSSetViewports",
             Join({Arg(NumViewports), NumViewports ? "[" + Describe(pViewports[0]) + "]" : "[]"}));
        Bound.ViewportCount = NumViewports;
        if (NumViewports >= 1) {
            Bound.Viewport = pViewports[0];
        }
    }

    void STDMETHODCALLTYPE RSSetState(ID3D11RasterizerState* pRasterizerState) override
    {
        Note("ID3D11DeviceContext::RSSetState", Handle(pRasterizerState));
        Rebind(Bound.RasterizerState, pRasterizerState);
    }

    void STDMETHODCALLTYPE PSSetShader(ID3D11PixelShader* pPixelShader, ID3D11ClassInstance* const* ppClassInstances,
                                       UINT NumClassInstances) override
    {
        Note("ID3D11DeviceContext::PSSetShader",
             Join({Handle(pPixelShader), ppClassInstances ? "instances" : "NULL", Arg(NumClassInstances)}));
        Rebind(Bound.PixelShader, pPixelShader);
    }

    // A depth buffer of another size or sample count than the render targets is refused
    // (journaled with E_INVALIDARG): nothing is bound, as the debug layer reports it.
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT NumViews, ID3D11RenderTargetView* const* ppRenderTargetViews,
                                              ID3D11DepthStencilView* pDepthStencilView) override
    {
        long long unused;
        Enter("ID3D11DeviceContext::OMSetRenderTargets",
              Recording()
                  ? Join({Arg(NumViews), "[" + Handle(ppRenderTargetViews ? ppRenderTargetViews[0] : NULL) + "]",
                          Handle(pDepthStencilView)})
                  : std::string(),
              &unused);
        if (NumViews > 8 || (NumViews > 0 && ppRenderTargetViews == NULL) ||
            !DepthFitsTargets(NumViews, ppRenderTargetViews, pDepthStencilView)) {
            Leave(E_INVALIDARG);
            return;
        }
        Rebind(Bound.RenderTarget, NumViews >= 1 ? ppRenderTargetViews[0] : (ID3D11RenderTargetView*)NULL);
        Rebind(Bound.DepthStencil, pDepthStencilView);
        Leave(0);
    }

    void STDMETHODCALLTYPE ClearRenderTargetView(ID3D11RenderTargetView* pRenderTargetView,
                                                 const FLOAT ColorRGBA[4]) override
    {
        Note("ID3D11DeviceContext::ClearRenderTargetView",
             Join({Handle(pRenderTargetView),
                   "[" + Join({Arg(ColorRGBA[0]), Arg(ColorRGBA[1]), Arg(ColorRGBA[2]), Arg(ColorRGBA[3])}) + "]"}));
    }

    void STDMETHODCALLTYPE ClearDepthStencilView(ID3D11DepthStencilView* pDepthStencilView, UINT ClearFlags,
                                                 FLOAT Depth, BYTE Stencil) override
    {
        Note("ID3D11DeviceContext::ClearDepthStencilView",
             Join({Handle(pDepthStencilView), Hex(ClearFlags), Arg(Depth), Arg((int)Stencil)}));
    }

    HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* pResource, UINT Subresource, D3D11_MAP MapType, UINT MapFlags,
                                  D3D11_MAPPED_SUBRESOURCE* pMappedResource) override
    {
        long long fault;
        if (Enter("ID3D11DeviceContext::Map",
                  Recording() ? Join({Handle(pResource), Arg(Subresource), Arg((int)MapType), Arg(MapFlags), "out"})
                              : std::string(),
                  &fault)) {
            Leave(fault);
            return (HRESULT)fault;
        }
        Buffer* buffer = dynamic_cast<Buffer*>(pResource);
        // Only a dynamic, CPU-writable buffer can be mapped for writing, and only once at a time.
        // The one map flag is D3D11_MAP_FLAG_DO_NOT_WAIT. A constant buffer is mapped without
        // overwriting only on a device that reports MapNoOverwriteOnDynamicConstantBuffer.
        bool constants = buffer != nullptr && (buffer->Desc.BindFlags & D3D11_BIND_CONSTANT_BUFFER) != 0;
        if (buffer == nullptr || Subresource != 0 || pMappedResource == NULL || buffer->IsMapped ||
            (MapFlags & ~0x100000u) != 0 || buffer->Desc.Usage != D3D11_USAGE_DYNAMIC ||
            (MapType != D3D11_MAP_WRITE_DISCARD && MapType != D3D11_MAP_WRITE_NO_OVERWRITE) ||
            (MapType == D3D11_MAP_WRITE_NO_OVERWRITE && constants && !NoOverwriteOnConstantBuffers)) {
            Leave(E_INVALIDARG);
            return E_INVALIDARG;
        }
        // A discard hands out fresh memory: its old contents are undefined, here 0xCD.
        if (MapType == D3D11_MAP_WRITE_DISCARD) {
            buffer->Mapped = std::make_shared<std::vector<unsigned char>>(buffer->Bytes->size(), 0xCD);
        } else {
            buffer->Mapped = buffer->Bytes;
        }
        buffer->IsMapped = true;
        pMappedResource->pData = buffer->Mapped->data();
        pMappedResource->RowPitch = (UINT)buffer->Bytes->size();
        pMappedResource->DepthPitch = (UINT)buffer->Bytes->size();
        Leave(S_OK);
        return S_OK;
    }

    void STDMETHODCALLTYPE Unmap(ID3D11Resource* pResource, UINT Subresource) override
    {
        Note("ID3D11DeviceContext::Unmap", Join({Handle(pResource), Arg(Subresource)}));
        Buffer* buffer = dynamic_cast<Buffer*>(pResource);
        if (buffer != nullptr && buffer->IsMapped) {
            buffer->Bytes = buffer->Mapped;
            buffer->Mapped.reset();
            buffer->IsMapped = false;
            AttachData(buffer->Bytes->data(), buffer->Bytes->size());
        }
    }

    void STDMETHODCALLTYPE Draw(UINT VertexCount, UINT StartVertexLocation) override
    {
        Note("ID3D11DeviceContext::Draw", Join({Arg(VertexCount), Arg(StartVertexLocation)}));
        // What the vertex program reads for this draw, once the GPU gets to it.
        Buffer* constants = dynamic_cast<Buffer*>(static_cast<ID3D11Resource*>(Bound.VertexConstantBuffer));
        if (constants != nullptr && (Recording() || DrawWatcher)) {
            PendingDraws.push_back(PendingDraw{CurrentCall(), constants->Bytes});
        }
    }

    void STDMETHODCALLTYPE ClearState() override
    {
        Note("ID3D11DeviceContext::ClearState", "");
        ReleaseBindings(this);
    }
};

// The context of the device made last, whose state Bound is.
DeviceContext* LastContext = nullptr;

void ReleaseBindings(DeviceContext* context)
{
    if (context == nullptr || context != LastContext) {
        return;
    }
    Pipeline& p = Bound;
    Rebind(p.VertexBuffer, (ID3D11Buffer*)NULL);
    Rebind(p.InputLayout, (ID3D11InputLayout*)NULL);
    Rebind(p.VertexShader, (ID3D11VertexShader*)NULL);
    Rebind(p.VertexConstantBuffer, (ID3D11Buffer*)NULL);
    Rebind(p.RasterizerState, (ID3D11RasterizerState*)NULL);
    Rebind(p.PixelShader, (ID3D11PixelShader*)NULL);
    Rebind(p.RenderTarget, (ID3D11RenderTargetView*)NULL);
    Rebind(p.DepthStencil, (ID3D11DepthStencilView*)NULL);
    p = Pipeline();
}

// A 1024 x 768 desktop, as on the virtual display the programs run on, on an output that
// offers smaller modes beside it, as real outputs do.
const std::vector<DisplayMode> ResetDisplayModes = {{1024, 768}, {800, 600}, {640, 480}};
std::vector<DisplayMode> DisplayModes = ResetDisplayModes;

// The smallest supported mode (by area, then width) at least as wide and as high as the
// buffers, as DXGI chooses one; the largest when none is that large.
DisplayMode FullScreenMode(UINT width, UINT height)
{
    auto area = [](const DisplayMode& m) { return (unsigned long long)m.Width * m.Height; };
    auto smaller = [&](const DisplayMode& a, const DisplayMode& b) {
        return area(a) != area(b) ? area(a) < area(b) : a.Width < b.Width;
    };
    const DisplayMode* fitting = nullptr;
    const DisplayMode* largest = &DisplayModes[0];
    for (const DisplayMode& mode : DisplayModes) {
        if (mode.Width >= width && mode.Height >= height && (fitting == nullptr || smaller(mode, *fitting))) {
            fitting = &mode;
        }
        if (smaller(*largest, mode)) {
            largest = &mode;
        }
    }
    return fitting != nullptr ? *fitting : *largest;
}

// DXGI_PRESENT_TEST, DO_NOT_SEQUENCE, RESTART, DO_NOT_WAIT, STEREO_PREFER_RIGHT,
// STEREO_TEMPORARY_MONO, RESTRICT_TO_OUTPUT, USE_DURATION, ALLOW_TEARING.
const UINT KnownPresentFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x100 | 0x200;

struct SwapChain : Counted<IDXGISwapChain> {
    // Like DXGI's, the swap chain holds a reference on its device until its own last release.
    SwapChain(const DXGI_SWAP_CHAIN_DESC& desc, Device* device) : Counted("IDXGISwapChain"), Desc(desc), Owner(device)
    {
        Owner->AddReference();
        D3D11_TEXTURE2D_DESC texture = {};
        texture.Width = desc.BufferDesc.Width;
        texture.Height = desc.BufferDesc.Height;
        texture.MipLevels = 1;
        texture.ArraySize = 1;
        texture.Format = desc.BufferDesc.Format;
        texture.SampleDesc = desc.SampleDesc;
        // The buffers can be bound as what their usage says.
        texture.BindFlags = ((desc.BufferUsage & DXGI_USAGE_RENDER_TARGET_OUTPUT) != 0 ? D3D11_BIND_RENDER_TARGET : 0) |
                            ((desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) != 0 ? D3D11_BIND_SHADER_RESOURCE : 0);
        Buffer0 = new Texture2D(texture);
        Buffer0->References = 0;  // held by the swap chain itself, not by the program
    }

    HRESULT STDMETHODCALLTYPE Present(UINT SyncInterval, UINT Flags) override
    {
        long long fault;
        if (Enter("IDXGISwapChain::Present", Recording() ? Join({Arg(SyncInterval), Arg(Flags)}) : std::string(),
                  &fault)) {
            Leave(fault);
            return (HRESULT)fault;
        }
        FinishPendingDraws();
        // At most four vertical blanks to wait for, and only the flags DXGI knows.
        if (SyncInterval > 4 || (Flags & ~KnownPresentFlags) != 0) {
            Leave(DxgiErrorInvalidCall);
            return DxgiErrorInvalidCall;
        }
        Leave(S_OK);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) override
    {
        FAIL_IF_ASKED("IDXGISwapChain::GetBuffer",
                      Join({Arg(Buffer), riid == IID_ID3D11Texture2D ? "IID_ID3D11Texture2D" : "other IID", "out"}),
                      ppSurface);
        if (Buffer != 0 || !(riid == IID_ID3D11Texture2D) || ppSurface == NULL) {
            if (ppSurface != NULL)
                *ppSurface = NULL;
            Leave(E_INVALIDARG);
            return E_INVALIDARG;
        }
        Buffer0->AddReference();
        *ppSurface = static_cast<ID3D11Texture2D*>(Buffer0);
        Leave(S_OK, static_cast<ID3D11Texture2D*>(Buffer0));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL Fullscreen, IDXGIOutput* pTarget) override
    {
        long long fault;
        if (Enter("IDXGISwapChain::SetFullscreenState", Join({Arg(Fullscreen), Handle(pTarget)}), &fault)) {
            Leave(fault);
            return (HRESULT)fault;
        }
        // Going back to a window names no output.
        if (!Fullscreen && pTarget != NULL) {
            Leave(DxgiErrorInvalidCall);
            return DxgiErrorInvalidCall;
        }
        Switch(Fullscreen != FALSE);
        Leave(S_OK);
        return S_OK;
    }

    // The one output, a new object on every call as DXGI hands one out.
    HRESULT STDMETHODCALLTYPE GetContainingOutput(IDXGIOutput** ppOutput) override
    {
        FAIL_IF_ASKED("IDXGISwapChain::GetContainingOutput", "out", ppOutput);
        if (ppOutput == NULL) {
            Leave(E_INVALIDARG);
            return E_INVALIDARG;
        }
        Output* output = new Output();
        *ppOutput = output;
        Leave(S_OK, static_cast<IDXGIOutput*>(output));
        return S_OK;
    }

    // Full screen the window covers the output from the screen's origin: its desktop mode,
    // or, when the swap chain may switch modes, the mode chosen for the buffers. Back in a
    // window it has its old place and size again.
    void Switch(bool fullscreen)
    {
        if (fullscreen == IsFullscreen) {
            return;
        }
        IsFullscreen = fullscreen;
        if (fullscreen) {
            Windowed = Placement{ClientLeftNow(), ClientTopNow(), ClientWidthNow(), ClientHeightNow()};
            DisplayMode mode = (Desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH) != 0
                                   ? FullScreenMode(Desc.BufferDesc.Width, Desc.BufferDesc.Height)
                                   : DesktopMode();
            SetFullScreenStyle(Desc.OutputWindow, true);
            MoveClientArea(Desc.OutputWindow, 0, 0, (LONG)mode.Width, (LONG)mode.Height);
        } else {
            SetFullScreenStyle(Desc.OutputWindow, false);
            MoveClientArea(Desc.OutputWindow, Windowed.Left, Windowed.Top, Windowed.Width, Windowed.Height);
        }
    }

    ULONG STDMETHODCALLTYPE Release() override
    {
        if (References == 1 && IsFullscreen) {
            long long unused;
            Enter("IUnknown::Release", Name, &unused);
            Abandon();
            throw ReleasedInFullScreen();
        }
        bool last = References == 1;
        ULONG left = ReleaseReference();
        if (last) {
            Owner->DropReference();
        }
        return left;
    }

    DXGI_SWAP_CHAIN_DESC Desc;
    Device* Owner;
    Texture2D* Buffer0;
    bool IsFullscreen = false;
    struct Placement {
        LONG Left, Top, Width, Height;
    } Windowed = {};  // of the client area before full screen
};

SwapChain* LastSwapChain = nullptr;

}  // namespace

void ResetDirect3D()
{
    Bound = Pipeline();
    LastContext = nullptr;
    PendingDraws.clear();
    DrawWatcher = nullptr;
    NoOverwriteOnConstantBuffers = false;
    DisplayModes = ResetDisplayModes;
    LastSwapChain = nullptr;
}

DisplayMode DesktopMode()
{
    return DisplayModes.front();
}

void FinishPendingDraws()
{
    for (const PendingDraw& draw : PendingDraws) {
        AttachDataTo(draw.Call, draw.Constants->data(), draw.Constants->size());
        if (DrawWatcher) {
            DrawWatcher(*draw.Constants);
        }
    }
    PendingDraws.clear();
}

void SetDrawWatcher(std::function<void(const std::vector<unsigned char>& constants)> watcher)
{
    DrawWatcher = std::move(watcher);
}

void SetMapNoOverwriteOnConstantBuffers(bool reported)
{
    NoOverwriteOnConstantBuffers = reported;
}

void SetDisplayModes(const std::vector<DisplayMode>& modes)
{
    if (modes.empty()) {
        throw std::invalid_argument("SetDisplayModes: an output supports at least one mode");
    }
    DisplayModes = modes;
}

ReleasedInFullScreen::ReleasedInFullScreen()
    : std::logic_error("IDXGISwapChain released in full screen: the platform cannot do that (take it back to a window "
                       "with SetFullscreenState(FALSE, NULL) first)")
{
}

void PressAltEnter()
{
    if (LastSwapChain != nullptr && LastSwapChain->References > 0) {
        LastSwapChain->Switch(!LastSwapChain->IsFullscreen);
    }
}

bool SwapChainFullscreen()
{
    return LastSwapChain != nullptr && LastSwapChain->IsFullscreen;
}

const Pipeline& BoundPipeline()
{
    return Bound;
}

std::vector<unsigned char> BufferContents(ID3D11Buffer* buffer)
{
    Buffer* b = dynamic_cast<Buffer*>(static_cast<ID3D11Resource*>(buffer));
    return b != nullptr ? *b->Bytes : std::vector<unsigned char>();
}

ID3D11Resource* ViewResource(ID3D11RenderTargetView* view)
{
    auto* v = dynamic_cast<RenderTargetView*>(view);
    return v != nullptr ? v->Resource : NULL;
}

ID3D11Resource* ViewResource(ID3D11DepthStencilView* view)
{
    auto* v = dynamic_cast<DepthStencilView*>(view);
    return v != nullptr ? v->Resource : NULL;
}

}  // namespace Standin

using namespace Standin;

HRESULT WINAPI D3D11CreateDeviceAndSwapChain(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software,
                                             UINT Flags, const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels,
                                             UINT SDKVersion, const DXGI_SWAP_CHAIN_DESC* pSwapChainDesc,
                                             IDXGISwapChain** ppSwapChain, ID3D11Device** ppDevice,
                                             D3D_FEATURE_LEVEL* pFeatureLevel, ID3D11DeviceContext** ppImmediateContext)
{
    long long fault;
    std::string arguments = Join({Handle(pAdapter), Arg((int)DriverType), Handle(Software), Hex(Flags),
                                  pFeatureLevels ? "levels" : "NULL", Arg(FeatureLevels), Arg(SDKVersion),
                                  pSwapChainDesc ? Describe(*pSwapChainDesc) : "NULL", ppSwapChain ? "out" : "NULL",
                                  ppDevice ? "out" : "NULL", pFeatureLevel ? "out" : "NULL",
                                  ppImmediateContext ? "out" : "NULL"});
    if (ppSwapChain != NULL)
        *ppSwapChain = NULL;
    if (ppDevice != NULL)
        *ppDevice = NULL;
    if (ppImmediateContext != NULL)
        *ppImmediateContext = NULL;
    if (Enter("D3D11CreateDeviceAndSwapChain", arguments, &fault)) {
        Leave(fault);
        return (HRESULT)fault;
    }
    // An adapter comes with the unknown driver type only, a software module with the
    // software driver type only.
    bool driverValid = (pAdapter != NULL) == (DriverType == D3D_DRIVER_TYPE_UNKNOWN) &&
                       (Software != NULL) == (DriverType == D3D_DRIVER_TYPE_SOFTWARE);
    bool valid = driverValid && SDKVersion == D3D11_SDK_VERSION && pSwapChainDesc != NULL && ppSwapChain != NULL &&
                 pSwapChainDesc->OutputWindow != NULL && pSwapChainDesc->OutputWindow == Window() &&
                 SwapChainDescriptionValid(*pSwapChainDesc) && (pFeatureLevels != NULL || FeatureLevels == 0);
    if (!valid) {
        Leave(E_INVALIDARG);
        return E_INVALIDARG;
    }
    DXGI_SWAP_CHAIN_DESC desc = *pSwapChainDesc;
    // A size of 0 takes the window's client size, as DXGI does.
    if (desc.BufferDesc.Width == 0)
        desc.BufferDesc.Width = (UINT)ClientWidthNow();
    if (desc.BufferDesc.Height == 0)
        desc.BufferDesc.Height = (UINT)ClientHeightNow();
    ReleaseBindings(LastContext);
    Device* device = new Device();
    DeviceContext* context = new DeviceContext(device);
    LastContext = context;
    LastSwapChain = new SwapChain(desc, device);
    *ppSwapChain = LastSwapChain;
    // References nobody asked for are not held: the program's, and the context's on the device.
    if (ppDevice != NULL)
        *ppDevice = device;
    else
        --device->References;
    if (ppImmediateContext != NULL) {
        *ppImmediateContext = context;
    } else {
        context->References = 0;
        --device->References;
    }
    if (pFeatureLevel != NULL)
        *pFeatureLevel = D3D_FEATURE_LEVEL_11_0;
    Leave(S_OK);
    return S_OK;
}
