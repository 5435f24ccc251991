// The thirteen device handles. Each is null until created and then holds one counted
// reference, given up by ReleaseDeviceObjects when the window is destroyed.
#pragma once

#include "skeleton/frame_contract.h"
#include "skeleton/platform.h"

extern ID3D11Device* Device;
extern ID3D11DeviceContext* Context;
extern IDXGISwapChain* SwapChain;
extern ID3D11Texture2D* BackBuffer;
extern ID3D11RenderTargetView* RenderTargetView;
extern ID3D11Buffer* VertexBuffer;
extern ID3D11InputLayout* InputLayout;
extern ID3D11VertexShader* VertexShader;
extern ID3D11PixelShader* PixelShader;
extern ID3D11RasterizerState* RasterizerState;
extern ID3D11Texture2D* DepthStencilTexture;
extern ID3D11DepthStencilView* DepthStencilView;
// The thirteenth, ConstantBuffer, is declared in the seam (frame_contract.h): the scenes ask for it.

extern const FLOAT ClearColor[4];
