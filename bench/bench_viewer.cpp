// The 3D viewer's frame: drawn with OpenGL (Mesa's software renderer under Xvfb) at the video
// screen's size into the device's framebuffer, finished but not shown, so without the wait for
// the display; and the engine's own work of one frame (camera glide, matrices, texts, replay,
// the 50 ball placements) against a layer that draws nothing. Both with a 281-row table and
// 50 balls. allocs/frame counts the C++ allocations of a frame (the overlay strings).
#include <benchmark/benchmark.h>

#include <QtGui/QGuiApplication>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "desktop/viewer_gl.h"
#include "desktop/viewer_screen.h"
#include "viewer/viewer.h"
#include "../tests/viewer/example_pitch.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class SurfaceHost : public ViewerHost {
 public:
  explicit SurfaceHost(std::shared_ptr<GlSurface> surface) : surface_(std::move(surface)) {}
  std::unique_ptr<RenderFactory> CreateFactory() override { return CreateGlFactory(surface_); }
  bool TakeMessage(ViewerMessage*) override { return false; }
  std::vector<std::string> ResourceDirectories() const override { return ViewerResourceFolders(); }

 private:
  std::shared_ptr<GlSurface> surface_;
};

void DrawFrames(benchmark::State& state, QSize size, bool guides) {
  if (!OpenGLAvailable()) {
    state.SkipWithError("no OpenGL (run under ./scripts/with-xvfb.sh)");
    return;
  }
  Workspace ws;
  FillExamplePitch(ws);
  ws.m_bViewerGuides = guides;
  auto surface = std::make_shared<OffscreenGlSurface>(size);
  SurfaceHost host(surface);
  if (D3D_Initialization(ws, host) != S_OK || D3D_LoadMesh(ws, host) != S_OK || D3D_CreateTrailBuffer(ws) != S_OK ||
      (guides && D3D_CreateGroundBuffer(ws) != S_OK)) {
    state.SkipWithError("the viewer did not start");
    D3D_Cleanup(ws);
    return;
  }
  ws.m_dwStartTime = ws.clock();
  for (int i = 0; i < 20; ++i) D3D_Render(ws);  // warm the renderer's caches
  const long before = g_allocations;
  const int framesBefore = surface->presents;
  for (auto _ : state) D3D_Render(ws);
  state.counters["allocs/frame"] = double(g_allocations - before) / double(surface->presents - framesBefore);
  state.counters["balls"] = ws.m_nTrailLength;
  state.counters["rows"] = double(ws.tables.vtr3DCoordinate.size());
  D3D_Cleanup(ws);
}

void BM_ViewerFrameOpenGL(benchmark::State& state) { DrawFrames(state, QSize(400, 260), false); }
BENCHMARK(BM_ViewerFrameOpenGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The window's view at 1600 x 1000: the video screen of a 4:3 clip, the flight framed over
// its ground.
void BM_ViewerFrameWindowView(benchmark::State& state) { DrawFrames(state, QSize(641, 481), true); }
BENCHMARK(BM_ViewerFrameWindowView)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Takes every call and draws nothing.
class NullDevice : public RenderDevice {
 public:
  void SetRenderState(RenderState, uint32_t) override {}
  HRESULT Clear(uint32_t, float, uint32_t) override { return S_OK; }
  HRESULT BeginScene() override { return S_OK; }
  HRESULT EndScene() override { return S_OK; }
  HRESULT Present() override { return S_OK; }
  HRESULT SetTransform(TransformState s, const Matrix& m) override {
    transforms_[int(s)] = m;
    return S_OK;
  }
  Matrix GetTransform(TransformState s) const override { return transforms_[int(s)]; }
  void SetLight(int, const Light&) override {}
  void LightEnable(int, bool) override {}
  void SetMaterial(const Material& m) override { material_ = m; }
  Material GetMaterial() const override { return material_; }
  HRESULT CreateVertexBuffer(uint32_t, std::unique_ptr<RenderVertexBuffer>*) override { return E_FAIL; }
  void SetStreamSource(RenderVertexBuffer*, uint32_t) override {}
  void DrawLineStrip(uint32_t, uint32_t) override {}
  HRESULT LoadMeshFromX(const std::string&, std::unique_ptr<RenderMesh>*, std::vector<std::string>*) override {
    return E_FAIL;
  }
  HRESULT CreateTextureFromFile(const std::string&, std::unique_ptr<RenderTexture>*) override { return E_FAIL; }
  HRESULT CreateFont(const FontDescription&, std::unique_ptr<RenderFont>*) override { return E_FAIL; }

 private:
  Matrix transforms_[3];
  Material material_;
};

class NullMesh : public RenderMesh {
 public:
  void DrawSubset(uint32_t) override { benchmark::ClobberMemory(); }
};

class NullFont : public RenderFont {
 public:
  int DrawText(std::string_view text, int, int, uint32_t) override {
    benchmark::DoNotOptimize(text.data());
    return 14;
  }
};

void BM_ViewerFrameLogic(benchmark::State& state) {
  Workspace ws;
  FillExamplePitch(ws);
  ResetViewerState(ws);
  ws.g_pD3DDevice = std::make_unique<NullDevice>();
  ws.g_pMesh = std::make_unique<NullMesh>();
  ws.g_pD3DFont = std::make_unique<NullFont>();
  ws.m_strViewName = "Pitcher View";
  ws.m_camTarget = kPredefinedViews[2].setting;  // gliding all the time
  ws.m_bRealTime = state.range(0) != 0;
  ws.m_dwStartTime = ws.clock();
  const long before = g_allocations;
  long frames = 0;
  for (auto _ : state) {
    D3D_Render(ws);
    ++frames;
  }
  state.counters["allocs/frame"] = double(g_allocations - before) / double(frames);
  state.SetLabel(ws.m_bRealTime ? "real time" : "fixed step");
}
BENCHMARK(BM_ViewerFrameLogic)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
