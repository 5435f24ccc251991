// Creates the device, the swap chain and every pipeline object once, at window creation,
// and binds the whole pipeline in one pass. Frames never bind anything again.
#include "shader_code.h"
#include "skeleton/cube_geometry.h"
#include "skeleton/device_objects.h"
#include "skeleton/frame_contract.h"
#include "skeleton/matrix.h"

ID3D11Device* Device = NULL;
ID3D11DeviceContext* Context = NULL;
IDXGISwapChain* SwapChain = NULL;
ID3D11Texture2D* BackBuffer = NULL;
ID3D11RenderTargetView* RenderTargetView = NULL;
ID3D11Buffer* VertexBuffer = NULL;
ID3D11InputLayout* InputLayout = NULL;
ID3D11VertexShader* VertexShader = NULL;
ID3D11PixelShader* PixelShader = NULL;
ID3D11RasterizerState* RasterizerState = NULL;
ID3D11Texture2D* DepthStencilTexture = NULL;
ID3D11DepthStencilView* DepthStencilView = NULL;
ID3D11Buffer* ConstantBuffer = NULL;

static const char DeviceError[] = "Nie udalo sie wywolac funkcji D3D11CreateDeviceAndSwapChain!";
static const char GetBufferError[] = "Nie udalo sie wywolac metody IDXGISwapChain::GetBuffer!";
static const char RenderTargetViewError[] = "Nie udalo sie wywolac metody ID3D11Device::CreateRenderTargetView!";

static void ShowDeviceError(const char* text)
{
    MessageBoxA(NULL, text, WindowCaption, MB_OK | MB_ICONERROR);
}

void CreateDeviceObjects(HWND window)
{
    // The swap chain, the depth buffer and the viewport keep this size for the whole run.
    UINT width = (UINT)(ClientRect.right - ClientRect.left);
    UINT height = (UINT)(ClientRect.bottom - ClientRect.top);

    DXGI_SWAP_CHAIN_DESC swapChainDesc = {};
    swapChainDesc.BufferDesc.Width = width;
    swapChainDesc.BufferDesc.Height = height;
    swapChainDesc.BufferDesc.RefreshRate.Numerator = 60;
    swapChainDesc.BufferDesc.RefreshRate.Denominator = 1;
    swapChainDesc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    swapChainDesc.BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    swapChainDesc.BufferDesc.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    swapChainDesc.SampleDesc.Count = 1;
    swapChainDesc.SampleDesc.Quality = 0;
    swapChainDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    swapChainDesc.BufferCount = 1;
    swapChainDesc.OutputWindow = window;
    swapChainDesc.Windowed = TRUE;
    swapChainDesc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    swapChainDesc.Flags = 0;

    // Hardware driver, default feature levels, no debug layer and no fallback.
    D3D_FEATURE_LEVEL featureLevel;
    CreateResult = D3D11CreateDeviceAndSwapChain(NULL, D3D_DRIVER_TYPE_HARDWARE, NULL,
                                                 D3D11_CREATE_DEVICE_SINGLETHREADED, NULL, 0, D3D11_SDK_VERSION,
                                                 &swapChainDesc, &SwapChain, &Device, &featureLevel, &Context);
    if (CreateResult != S_OK) {
        ShowDeviceError(DeviceError);
    } else {
        CreateResult = SwapChain->GetBuffer(0, IID_ID3D11Texture2D, (void**)&BackBuffer);
    }
    // A failure further up shows every later box too: three, two or one in all.
    if (CreateResult != S_OK) {
        ShowDeviceError(GetBufferError);
    } else {
        CreateResult = Device->CreateRenderTargetView(BackBuffer, NULL, &RenderTargetView);
    }
    if (CreateResult != S_OK) {
        ShowDeviceError(RenderTargetViewError);
        return;
    }

    // From here on results are not examined: an object that fails stays null and is
    // bound as null; a missing constant buffer makes the scenes skip their updates.
    D3D11_BUFFER_DESC vertexBufferDesc;
    vertexBufferDesc.ByteWidth = sizeof(CubeVertices);
    vertexBufferDesc.Usage = D3D11_USAGE_DEFAULT;
    vertexBufferDesc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    vertexBufferDesc.CPUAccessFlags = 0;
    vertexBufferDesc.MiscFlags = 0;
    vertexBufferDesc.StructureByteStride = 0;
    D3D11_SUBRESOURCE_DATA vertexData;
    vertexData.pSysMem = CubeVertices;
    vertexData.SysMemPitch = 0;
    vertexData.SysMemSlicePitch = 0;
    Device->CreateBuffer(&vertexBufferDesc, &vertexData, &VertexBuffer);

    const D3D11_INPUT_ELEMENT_DESC inputElements[2] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    Device->CreateInputLayout(inputElements, 2, VertexShaderCode, sizeof(VertexShaderCode), &InputLayout);

    Device->CreateVertexShader(VertexShaderCode, sizeof(VertexShaderCode), NULL, &VertexShader);
    Device->CreatePixelShader(PixelShaderCode, sizeof(PixelShaderCode), NULL, &PixelShader);

    D3D11_VIEWPORT viewport;
    viewport.TopLeftX = 0.0f;
    viewport.TopLeftY = 0.0f;
    viewport.Width = (FLOAT)width;
    viewport.Height = (FLOAT)height;
    viewport.MinDepth = 0.0f;
    viewport.MaxDepth = 1.0f;

    // No culling: the depth test alone decides which faces are seen.
    D3D11_RASTERIZER_DESC rasterizerDesc;
    rasterizerDesc.FillMode = D3D11_FILL_SOLID;
    rasterizerDesc.CullMode = D3D11_CULL_NONE;
    rasterizerDesc.FrontCounterClockwise = FALSE;
    rasterizerDesc.DepthBias = 0;
    rasterizerDesc.DepthBiasClamp = 0.0f;
    rasterizerDesc.SlopeScaledDepthBias = 0.0f;
    rasterizerDesc.DepthClipEnable = TRUE;
    rasterizerDesc.ScissorEnable = FALSE;
    rasterizerDesc.MultisampleEnable = FALSE;
    rasterizerDesc.AntialiasedLineEnable = FALSE;
    Device->CreateRasterizerState(&rasterizerDesc, &RasterizerState);

    D3D11_TEXTURE2D_DESC depthDesc;
    depthDesc.Width = width;
    depthDesc.Height = height;
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    depthDesc.Format = DXGI_FORMAT_D32_FLOAT;
    depthDesc.SampleDesc.Count = 1;
    depthDesc.SampleDesc.Quality = 0;
    depthDesc.Usage = D3D11_USAGE_DEFAULT;
    depthDesc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    depthDesc.CPUAccessFlags = 0;
    depthDesc.MiscFlags = 0;
    Device->CreateTexture2D(&depthDesc, NULL, &DepthStencilTexture);
    Device->CreateDepthStencilView(DepthStencilTexture, NULL, &DepthStencilView);

    // The vertex program sees the identity until the first paint rewrites the buffer.
    const Matrix4x4 identity = MatrixIdentity();
    D3D11_BUFFER_DESC constantBufferDesc;
    constantBufferDesc.ByteWidth = sizeof(Matrix4x4);
    constantBufferDesc.Usage = D3D11_USAGE_DYNAMIC;
    constantBufferDesc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    constantBufferDesc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    constantBufferDesc.MiscFlags = 0;
    constantBufferDesc.StructureByteStride = 0;
    D3D11_SUBRESOURCE_DATA constantData;
    constantData.pSysMem = &identity;
    constantData.SysMemPitch = 0;
    constantData.SysMemSlicePitch = 0;
    Device->CreateBuffer(&constantBufferDesc, &constantData, &ConstantBuffer);

    const UINT offset = 0;
    Context->IASetVertexBuffers(0, 1, &VertexBuffer, &VertexStride, &offset);
    Context->IASetInputLayout(InputLayout);
    Context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    Context->VSSetShader(VertexShader, NULL, 0);
    Context->VSSetConstantBuffers(0, 1, &ConstantBuffer);
    Context->RSSetViewports(1, &viewport);
    Context->RSSetState(RasterizerState);
    Context->PSSetShader(PixelShader, NULL, 0);
    Context->OMSetRenderTargets(1, &RenderTargetView, DepthStencilView);
}
