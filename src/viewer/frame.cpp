// One frame of the viewer: the background, the transforms, the light, the overlay texts, the
// trail line and the row of balls that replays the flight.
#include "viewer/viewer.h"

#include <charconv>

#include "video/status_codes.h"
#include "video/video.h"

const char kOverlayKeyHelp[] =
    "View Rotation: Arrow Keys\n"
    "View Translation: A, S, D, W\n"
    "Predefined Views: 1, 2, 3\n"
    "Pause: P\n"
    "Real Time Render: R\n"
    "Trail Length: +, -\n"
    "Disable Screen Text: F1, F2, F3\n"
    "Quit: Esc\n";

namespace {

constexpr float kDegreesPerRadian = 57.295776f;

// One decimal, the same in every locale.
void AppendFixed1(std::string& text, float value) {
  // The longest finite float needs 42 characters here: a sign, 39 digits, the point and one
  // decimal. The conversion therefore cannot run out of room.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::fixed, 1);
  text.append(buffer, result.ptr);
}

void AppendTriple(std::string& text, const char* label, float a, float b, float c, const char* unitA,
                  const char* unitB, const char* unitC) {
  text += label;
  text += '(';
  AppendFixed1(text, a);
  text += unitA;
  AppendFixed1(text, b);
  text += unitB;
  AppendFixed1(text, c);
  text += unitC;
}

// Stores the result in m_hr on success too, so a later transform that succeeds replaces an earlier
// failure there. The box is shown at once, before the next call can do that.
HRESULT SetTransform(Workspace& ws, TransformState state, const Matrix& matrix, const char* command) {
  const HRESULT hr = ws.g_pD3DDevice->SetTransform(state, matrix);
  ws.m_hr = hr;
  if (FAILED(hr)) ShowFailedCommand(ws, hr, command);
  return hr;
}

}  // namespace

std::string CameraReadout(const CameraSetting& c) {
  std::string text;
  AppendTriple(text, "Eye Position: ", c.fYaw * kDegreesPerRadian, c.fPitch * kDegreesPerRadian, c.fDistance,
               "', ", "', ", "m)\n");
  AppendTriple(text, "Eye Offset: ", c.vEyeOffset.x, c.vEyeOffset.y, c.vEyeOffset.z, " m, ", " m, ", " m)\n");
  AppendTriple(text, "Look-at Position: ", c.vLookAt.x, c.vLookAt.y, c.vLookAt.z, " m, ", " m, ", " m)\n");
  return text;
}

HRESULT D3D_SetWorld(Workspace& ws) {
  const Matrix matWorld = ScalingMatrix(1, 1, 1);
  return SetTransform(ws, TransformState::World, matWorld, "g_pD3DDevice->SetTransform(World, matWorld)");
}

HRESULT D3D_SetView(Workspace& ws) {
  // Each call moves the drawn camera one step, so a second call in the same frame would double the
  // glide. D3D_DrawText runs later and prints this same smoothed camera.
  SmoothCamera(ws.m_camSmoothed, ws.m_camTarget);
  const Matrix matView = ViewMatrix(ws.m_camSmoothed);
  return SetTransform(ws, TransformState::View, matView, "g_pD3DDevice->SetTransform(View, matView)");
}

HRESULT D3D_SetProjection(Workspace& ws) {
  const Matrix matProj = ProjectionMatrix();
  return SetTransform(ws, TransformState::Projection, matProj, "g_pD3DDevice->SetTransform(Projection, matProj)");
}

void D3D_SetLight(Workspace& ws) {
  RenderDevice& device = *ws.g_pD3DDevice;
  Light light;
  light.Diffuse = {1, 1, 1, 0};
  light.Ambient = {1, 1, 1, 0};
  light.Direction = Normalize({1, -1, -1});
  light.Range = 2000;
  device.SetLight(0, light);
  device.LightEnable(0, true);
  device.SetRenderState(RenderState::Lighting, 1);
  device.SetRenderState(RenderState::Ambient, 0x80202020u);
}

void D3D_SetRenderStates(Workspace& ws) {
  RenderDevice& device = *ws.g_pD3DDevice;
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(RenderState::SrcBlend, kBlendSrcColor);
  device.SetRenderState(RenderState::DestBlend, kBlendDestColor);
  // Lit colours come from the current material, so the SetMaterial calls for the trail and the
  // balls decide their shades.
  device.SetRenderState(RenderState::AmbientMaterialSource, kColorFromMaterial);
  device.SetRenderState(RenderState::DiffuseMaterialSource, kColorFromMaterial);
  device.SetRenderState(RenderState::SpecularMaterialSource, kColorFromMaterial);
  device.SetRenderState(RenderState::EmissiveMaterialSource, kColorFromMaterial);
}

void D3D_DrawText(Workspace& ws) {
  RenderFont* font = ws.g_pD3DFont.get();
  if (!font) return;
  // A block the font fails on (height 0) ends the texts of this frame.
  if ((ws.m_byTextFlags & 0x80) && font->DrawText(kOverlayKeyHelp, 10, 10, 0xFFB2B2B2u) == 0) return;
  if ((ws.m_byTextFlags & 0x40) && font->DrawText(CameraReadout(ws.m_camSmoothed), 10, 150, 0xFFCC6666u) == 0)
    return;
  if (ws.m_byTextFlags & 0x20) font->DrawText(ws.m_strViewName, 200, 10, 0xFF66B2B2u);
}

void D3D_DrawTrail(Workspace& ws) {
  RenderDevice& device = *ws.g_pD3DDevice;
  // The line is drawn without blending. Blending and the former material are put back at the end,
  // because the balls drawn next rely on the blend state.
  device.SetRenderState(RenderState::AlphaBlendEnable, 0);
  const Material kept = device.GetMaterial();
  Material line;
  line.Ambient = {0.4f, 0.4f, 0.4f, 0.4f};
  device.SetMaterial(line);
  const size_t n = ws.tables.vtr3DCoordinate.size();
  // The stride of 12 bytes is three floats, one position per vertex. A strip over n rows has n - 1
  // segments.
  device.SetStreamSource(ws.g_pD3DVB.get(), 12);
  // One row has no segment to draw.
  if (ws.g_pD3DVB && n >= 2) device.DrawLineStrip(0, uint32_t(n - 1));
  device.SetMaterial(kept);
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
}

// Gives the row of the last ball in the trail; D3D_DrawBalls places the others ahead of it.
// Outside real time the call also advances m_nReplayStep, so it must run once per frame: three
// rows give 0, 1, 2, 0.
int HindmostRow(Workspace& ws) {
  const std::vector<SpacePoint>& rows = ws.tables.vtr3DCoordinate;
  const int n = int(rows.size());
  if (n == 0) return 0;
  if (!ws.m_bRealTime) {
    int c = ws.m_nReplayStep;
    // A step left from a longer table may lie past the end of the present one; the replay then
    // restarts at the first row.
    if (c < 0 || c >= n) c = 0;
    ws.m_nReplayStep = c + 1 == n ? 0 : c + 1;
    return c;
  }
  ws.m_dwCurrentTime = ws.clock();
  // Unsigned subtraction stays right when the clock wraps: a start of 0xFFFFFFF0 and a current
  // time of 0x10 give 32.
  const uint32_t elapsed = ws.m_dwCurrentTime - ws.m_dwStartTime;
  const uint32_t period = uint32_t(rows.back().mSec);
  // A last mSec of 0 gives no clock to follow, and a remainder before the first row's mSec no
  // row to stand on: the replay then stands on the first row.
  if (period == 0) return 0;
  // The flight repeats with the last row's mSec as its period. With rows at 0, 10 and 20, an
  // elapsed 35 leaves 15 and picks row 1. The remainder stays below the period, so the last row is
  // never the hindmost one, though balls ahead can reach it.
  const uint32_t r = elapsed % period;
  int c = 0;
  for (int i = 0; i < n; ++i)
    if (uint32_t(rows[i].mSec) <= r) c = i;
  return c;
}

// The leading ball, k equal to trailLength, gets a much brighter material; those behind it darken
// towards the tail. With a trail of 10, ball 1 has ambient 0.23 and ball 9 has 0.47. trailLength
// must be at least 1, since it is a divisor.
Material BallMaterial(int k, int trailLength) {
  Material m;
  if (k == trailLength) {
    m.Diffuse = {0.7f, 0.7f, 0.7f, 0.7f};
    m.Ambient = {0.5f, 0.5f, 0.5f, 0.5f};
    return m;
  }
  const float diffuse = float(k * 0.007 / trailLength + 0.003);
  const float ambient = float(k * 0.3 / trailLength + 0.2);
  m.Diffuse = {diffuse, diffuse, diffuse, diffuse};
  m.Ambient = {ambient, ambient, ambient, ambient};
  return m;
}

void D3D_DrawBalls(Workspace& ws) {
  const std::vector<SpacePoint>& rows = ws.tables.vtr3DCoordinate;
  if (rows.empty() || !ws.g_pMesh) return;
  RenderDevice& device = *ws.g_pD3DDevice;
  const int n = int(rows.size());
  const int trail = ws.m_nTrailLength < 1 ? 1 : ws.m_nTrailLength;
  const Material kept = device.GetMaterial();
  // Read before the loop overwrites the view transform: each ball's matrix is built on this copy,
  // not on the previous ball's.
  const Matrix view = device.GetTransform(TransformState::View);
  const int c = HindmostRow(ws);
  // The window's view shows the whole flight from afar: there the ball is drawn larger, so that
  // it reads as more than a dot.
  const float size = ws.m_bViewerGuides ? kBallScale * kGuidedBallEnlargement : kBallScale;
  // Scaling is applied before the translation, so it changes the ball's size and leaves its
  // position alone.
  const Matrix scale = ScalingMatrix(size, size, size);
  for (int k = 1; k <= trail; ++k) {
    const Material material = BallMaterial(k, trail);
    device.SetMaterial(material);
    // The sum is taken in 64 bits because the trail length may grow to INT32_MAX. The remainder
    // wraps the trail round to the start of the flight: with 5 rows, c = 3 and k = 4 give row 1.
    const SpacePoint& p = rows[size_t((int64_t(c) + k - 1) % n)];
    // The ball's placement goes into the view transform; the world stays the identity.
    device.SetTransform(TransformState::View, Multiply(Multiply(scale, TranslationMatrix(p.X, p.Y, p.Z)), view));
    device.SetMaterial(material);
    ws.g_pMesh->DrawSubset(0);
  }
  device.SetTransform(TransformState::View, view);
  device.SetMaterial(kept);
}

void D3D_Render(Workspace& ws) {
  if (!ws.g_pD3DDevice) return;
  RenderDevice& device = *ws.g_pD3DDevice;
  device.Clear(0xFF0000FFu, 1.0f, 0);
  // If the scene cannot begin, drawing and EndScene are skipped, but the frame is still presented.
  if (SUCCEEDED(device.BeginScene())) {
    // The view and projection come before the ground, which reads them back to place its labels.
    // Ground, trail and balls follow in that order, so that the balls end up on top.
    D3D_SetWorld(ws);
    D3D_SetView(ws);
    D3D_SetProjection(ws);
    D3D_SetLight(ws);
    D3D_SetRenderStates(ws);
    D3D_DrawText(ws);
    if (ws.m_bViewerGuides) D3D_DrawGround(ws);
    D3D_DrawTrail(ws);
    D3D_DrawBalls(ws);
    device.EndScene();
  }
  device.Present();
}
