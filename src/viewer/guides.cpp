// The guides of the window's view: predefined views that frame the whole flight, and a faint
// ground to read the flight against (the rubber, the mound, the plate and marks every 10 feet).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "video/status_codes.h"
#include "video/video.h"
#include "viewer/viewer.h"

namespace {

constexpr float kFeet = 0.3048f;
constexpr float kRubberToPlate = 18.44f;  // 60 ft 6 in, to the plate's back point
// Across the pitch the flight is measured in half pitcher heights: taken as 0.925 m, half of a
// 1.85 m pitcher, to draw sizes given in metres.
constexpr float kMetresPerUnit = 0.925f;

struct Point {
  float x, y, z;
};

float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Where the ground lies under the flight: the height of the pitcher's feet, and the middle of the
// pitch between the first and the last row.
struct GroundFrame {
  float y = 0;
  float xMound = 0, xPlate = 0;
  float X(float lateralMetres, float z) const {
    const float share = z / kRubberToPlate;
    return xMound + (xPlate - xMound) * share + lateralMetres / kMetresPerUnit;
  }
};

GroundFrame GroundOf(const Workspace& ws) {
  GroundFrame g;
  const std::vector<SpacePoint>& rows = ws.tables.vtr3DCoordinate;
  if (rows.empty()) return g;
  g.xMound = rows.front().X;
  g.xPlate = rows.back().X;
  const PositionRect& mark = ws.m_fPitcherMark;
  float lowest = rows.front().Y;
  for (const SpacePoint& r : rows) lowest = std::min(lowest, r.Y);
  // The mark is two units tall: its bottom edge stands 2 * fBottom / height units up.
  const float height = mark.fTop - mark.fBottom;
  g.y = height > 0 ? 2 * mark.fBottom / height : lowest - 1;
  if (!std::isfinite(g.y) || g.y > lowest) g.y = lowest - 1;
  return g;
}

void Segment(std::vector<Point>& v, const GroundFrame& g, float x0, float z0, float x1, float z1) {
  v.push_back({g.X(x0, z0), g.y, z0});
  v.push_back({g.X(x1, z1), g.y, z1});
}

// The distance marks from the rubber, in feet, with their labels.
const int kMarkFeet[] = {10, 20, 30, 40, 50};

std::string MarkLabel(float feet) {
  const float metres = feet * kFeet;
  char text[48];
  std::snprintf(text, sizeof text, feet == std::floor(feet) ? "%.0f ft / %.1f m" : "%.1f ft / %.2f m", double(feet),
                double(metres));
  return text;
}

// The point of the screen where world point p is drawn; false when it is behind the eye.
bool OnScreen(const Matrix& m, Point p, int width, int height, int* x, int* y) {
  const float cx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  const float cy = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  const float cw = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
  if (cw <= 0.01f) return false;
  *x = int((cx / cw + 1) * 0.5f * float(width));
  *y = int((1 - cy / cw) * 0.5f * float(height));
  return true;
}

// Whether every point lies within the middle 84 % of the picture seen from camera.
bool Frames(const CameraSetting& camera, const std::vector<Point>& points) {
  const Matrix m = Multiply(ViewMatrix(camera), ProjectionMatrix());
  for (const Point& p : points) {
    int x, y;
    if (!OnScreen(m, p, 1000, 1000, &x, &y) || x < 80 || x > 920 || y < 80 || y > 920) return false;
  }
  return true;
}

}  // namespace

std::vector<float> GroundVertices(const Workspace& ws) {
  const GroundFrame g = GroundOf(ws);
  std::vector<Point> v;
  // The rubber (24 in wide) and the line of the pitch from it to the plate.
  Segment(v, g, -0.3048f, 0, 0.3048f, 0);
  Segment(v, g, 0, 0, 0, kRubberToPlate - 0.432f);
  // The mound: 18 ft across, its centre 18 in in front of the rubber.
  const float radius = 9 * kFeet, centre = 1.5f * kFeet;
  const int sides = 32;
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * 3.14159265f * float(i) / sides, a1 = 2 * 3.14159265f * float(i + 1) / sides;
    Segment(v, g, radius * std::cos(a0), centre + radius * std::sin(a0), radius * std::cos(a1),
            centre + radius * std::sin(a1));
  }
  // A mark across the pitch every 10 feet.
  for (int feet : kMarkFeet) Segment(v, g, -0.6f, float(feet) * kFeet, 0.6f, float(feet) * kFeet);
  // Home plate: 17 in across the front, its point towards the catcher.
  const float half = 0.2159f, back = kRubberToPlate;
  const float corners[5][2] = {{-half, back - 0.4318f}, {half, back - 0.4318f}, {half, back - 0.2159f}, {0, back},
                               {-half, back - 0.2159f}};
  for (int i = 0; i < 5; ++i) {
    const float* a = corners[i];
    const float* b = corners[(i + 1) % 5];
    Segment(v, g, a[0], a[1], b[0], b[1]);
  }
  std::vector<float> flat;
  for (const Point& p : v) flat.insert(flat.end(), {p.x, p.y, p.z});
  return flat;
}

HRESULT D3D_CreateGroundBuffer(Workspace& ws) {
  const std::vector<float> vertices = GroundVertices(ws);
  const uint32_t bytes = uint32_t(vertices.size() * sizeof(float));
  HRESULT hr = ws.g_pD3DDevice->CreateVertexBuffer(bytes, &ws.g_pGroundVB);
  void* data = nullptr;
  if (SUCCEEDED(hr)) hr = ws.g_pGroundVB->Lock(0, bytes, &data);
  if (FAILED(hr)) {
    // The view goes on without its ground.
    ws.g_pGroundVB.reset();
    ws.g_nGroundSegments = 0;
    return hr;
  }
  std::memcpy(data, vertices.data(), bytes);
  hr = ws.g_pGroundVB->Unlock();
  ws.g_nGroundSegments = SUCCEEDED(hr) ? uint32_t(vertices.size() / 6) : 0;
  return hr;
}

void D3D_DrawGround(Workspace& ws) {
  if (!ws.g_pGroundVB || ws.g_nGroundSegments == 0) return;
  RenderDevice& device = *ws.g_pD3DDevice;
  device.SetRenderState(RenderState::AlphaBlendEnable, 0);
  const Material kept = device.GetMaterial();
  Material line;
  line.Ambient = {0.25f, 0.45f, 0.3f, 1.0f};  // a faint green on the blue: the ball stays the brightest
  device.SetMaterial(line);
  device.SetStreamSource(ws.g_pGroundVB.get(), 12);
  for (uint32_t i = 0; i < ws.g_nGroundSegments; ++i) device.DrawLineStrip(2 * i, 1);
  device.SetMaterial(kept);
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);

  // The marks' distances beside them, where the screen's size is known.
  int width = 0, height = 0;
  if (!ws.g_pD3DFont || !device.ViewportSize(&width, &height)) return;
  const Matrix m = Multiply(device.GetTransform(TransformState::View), device.GetTransform(TransformState::Projection));
  const GroundFrame g = GroundOf(ws);
  for (float feet : {20.0f, 40.0f, 60.5f}) {
    const float z = feet * kFeet;
    int x, y;
    if (OnScreen(m, {g.X(0.7f, z), g.y, z}, width, height, &x, &y) && x >= 0 && x < width && y >= 0 && y < height)
      ws.g_pD3DFont->DrawText(MarkLabel(feet), x + 4, y - 8, 0xFF8CC8A0u);
  }
}

CameraSetting FramedView(const CameraSetting& view, const std::vector<SpacePoint>& rows) {
  if (rows.empty()) return view;
  Vector3 low{rows[0].X, rows[0].Y, rows[0].Z}, high = low;
  std::vector<Point> points;
  const size_t step = std::max<size_t>(1, rows.size() / 200);
  for (size_t i = 0; i < rows.size(); i += step) points.push_back({rows[i].X, rows[i].Y, rows[i].Z});
  points.push_back({rows.back().X, rows.back().Y, rows.back().Z});
  for (const Point& p : points) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  const Vector3 centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
  // The view's own direction from what it looks at to the eye, kept; only the distance changes.
  const Vector3 eye = EyePosition(view);
  Vector3 direction = Normalize({eye.x - view.vLookAt.x, eye.y - view.vLookAt.y, eye.z - view.vLookAt.z});
  if (Dot(direction, direction) == 0) direction = {0, 0, 1};
  CameraSetting framed;
  framed.fYaw = std::atan2(direction.x, direction.z);
  framed.fPitch = std::asin(std::clamp(direction.y, -1.0f, 1.0f));
  framed.vEyeOffset = framed.vLookAt = centre;
  // The nearest eye from which the whole flight is in the picture.
  float nearest = 0.5f, farthest = 400;
  framed.fDistance = farthest;
  if (!Frames(framed, points)) return framed;
  for (int i = 0; i < 40; ++i) {
    framed.fDistance = (nearest + farthest) / 2;
    (Frames(framed, points) ? farthest : nearest) = framed.fDistance;
  }
  framed.fDistance = farthest;
  return framed;
}
