// The seam between the frame driver (WndProc), the two scenes and the render device.
// Each program links one scene; everything else is shared.
#pragma once

#include "skeleton/matrix.h"
#include "skeleton/platform.h"

// ---- Frame driver state (window_procedure.cpp) ----
// Animation clock, advanced by TimeStep on every timer tick; never read from a system clock.
extern double SceneTime;
// Client area as last read with GetClientRect: on WM_CREATE and again by each drawing paint.
extern RECT ClientRect;
// Outcome of CreateDeviceObjects; anything but 0 switches drawing off for the whole run.
extern HRESULT CreateResult;
extern const UINT_PTR FrameTimerId;
extern const UINT FrameTimerPeriod;

// ---- Supplied by each program's scene ----
// Clock step per timer tick.
extern const double TimeStep;
// Window caption, also the title of every error box (Windows-1250 bytes).
extern const char WindowCaption[];
// Builds and submits one frame; draws nothing while CreateResult is not 0.
void PaintScene(HWND window);

// ---- Supplied by the render device (device_creation.cpp, frame_submission.cpp) ----
// Makes every device object once, binds the pipeline, shows its own error boxes and
// leaves its outcome in CreateResult.
void CreateDeviceObjects(HWND window);
// Releases every device object that exists, once.
void ReleaseDeviceObjects();
// Whether the constant buffer exists: scenes build and hand over matrices only then.
extern ID3D11Buffer* ConstantBuffer;
// The whole colour target becomes ClearColor and the whole depth target 1.0.
void ClearTargets();
// The 16 floats, in storage order, become the constant-buffer contents for the following
// draws; a scene passes the transpose of its combined matrix. Nothing without a buffer.
void UpdateConstantBuffer(const Matrix4x4& shaderMatrix);
// Draws the 36 vertices of the cube with the constant-buffer contents of this moment.
void DrawCube();
// Shows the finished frame without waiting for the vertical blank.
void PresentFrame();
