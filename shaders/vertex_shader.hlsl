// Transforms each cube vertex by the combined world-view-projection matrix and
// passes its colour on.

cbuffer VS_CONSTANT_BUFFER : register(b0)
{
    // column_major (the default): constant register c holds column c, so the CPU
    // writes the transpose of its row-major matrix.
    float4x4 matWorldViewProj;
};

struct VertexInput
{
    float3 Position : POSITION;
    float4 Color : COLOR;
};

struct VertexOutput
{
    float4 Position : SV_POSITION;
    float4 Color : COLOR;
};

VertexOutput main(VertexInput input)
{
    VertexOutput output;
    // Row vector first: (x, y, z, 1) x M, the convention the scenes build M in.
    output.Position = mul(float4(input.Position, 1.0f), matWorldViewProj);
    output.Color = input.Color;
    return output;
}
