// The 3D viewer: replays "3D Coordinate" with a ball mesh and a fading trail over the video
// screen, seen from a camera the user steers with the keys, until Esc or a mouse press.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/camera.h"
#include "workspace/rendering.h"
#include "workspace/workspace.h"

// Prepares the key help, starts the viewer on host's screen, runs its loop and cleans up.
// S_OK after a normal end, E_FAIL when it did not start (every failure has been shown).
HRESULT Run3DViewer(Workspace& ws, ViewerHost& host);

// The steps of the start, in order; each shows its own failures.
HRESULT D3D_Initialization(Workspace& ws, ViewerHost& host);
HRESULT D3D_CreateFont(Workspace& ws);
HRESULT D3D_LoadMesh(Workspace& ws, const ViewerHost& host);
HRESULT D3D_CreateTrailBuffer(Workspace& ws);
void D3D_Cleanup(Workspace& ws);
// Resets the viewer's state to that of every start: 50 balls, real time, "LH Hitter View".
void ResetViewerState(Workspace& ws);
// The first existing of the start-up directory's res/name and each host folder's name; the
// start-up directory's path when none exists.
std::string FindViewerResource(const Workspace& ws, const ViewerHost& host, const std::string& name);

// One frame: clear, transforms, light, states, texts, trail, balls, present.
void D3D_Render(Workspace& ws);
HRESULT D3D_SetWorld(Workspace& ws);
HRESULT D3D_SetView(Workspace& ws);  // glides m_camSmoothed 5 % towards m_camTarget first
HRESULT D3D_SetProjection(Workspace& ws);
void D3D_SetLight(Workspace& ws);
void D3D_SetRenderStates(Workspace& ws);
void D3D_DrawText(Workspace& ws);
void D3D_DrawTrail(Workspace& ws);
void D3D_DrawBalls(Workspace& ws);

// The replay: the row of the hindmost ball in this frame (advancing the clock or the step),
// and the material of ball k of L (k = L is the foremost).
int HindmostRow(Workspace& ws);
Material BallMaterial(int k, int trailLength);
inline constexpr float kBallScale = 0.04f;
inline constexpr float kGuidedBallEnlargement = 2.5f;  // with m_bViewerGuides

// The overlay's blocks.
extern const char kOverlayKeyHelp[];
std::string CameraReadout(const CameraSetting& camera);

// A key-down of the loop: camera, modes, trail, texts, or the key-help box.
void HandleViewerKey(Workspace& ws, int key, bool shift, bool ctrl);
std::string KeyHelpText();
std::string KeyHelpBoxText(const std::string& help, int key, bool shift, bool ctrl);

// The guides of the window's view (m_bViewerGuides): the predefined view moved back along its
// own direction until the whole flight is in the picture, and the ground's line segments (two
// vertices of x, y, z each) drawn under the flight.
CameraSetting FramedView(const CameraSetting& view, const std::vector<SpacePoint>& rows);
std::vector<float> GroundVertices(const Workspace& ws);
HRESULT D3D_CreateGroundBuffer(Workspace& ws);
void D3D_DrawGround(Workspace& ws);

// Virtual-key codes the viewer acts on.
namespace vk {
inline constexpr int Shift = 16, Control = 17, Escape = 27;
inline constexpr int Left = 37, Up = 38, Right = 39, Down = 40;
inline constexpr int Add = 107, Subtract = 109, OemPlus = 187, OemMinus = 189;
inline constexpr int F1 = 112, F2 = 113, F3 = 114;
}  // namespace vk
