// A rendering layer and host that record what the viewer asks of them, with switches that make
// single calls fail, and a scripted input queue.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "video/status_codes.h"
#include "workspace/rendering.h"

struct Recording {
  // Every call in order, e.g. "SetRenderState 3 1", "DrawSubset 0", "Present".
  std::vector<std::string> calls;
  struct Ball {
    Matrix view;  // the view transform it was drawn with
    Material material;
  };
  std::vector<std::vector<Ball>> balls;  // per presented frame
  std::vector<uint32_t> lineSegments;    // every line strip drawn
  struct Text {
    std::string text;
    int left, top;
    uint32_t argb;
  };
  std::vector<std::vector<Text>> texts;  // per presented frame
  std::vector<CameraSetting> drawnCameras;  // m_camSmoothed at every present
  std::vector<Matrix> cameraViews;          // the first view transform of every frame
  std::vector<float> vertices;           // the trail buffer's content after Unlock
  std::vector<std::string> meshPaths, texturePaths;
  int alive = 0;  // objects of the layer not yet released
  int presents = 0;

  // Switches.
  bool noFactory = false;
  HRESULT deviceResult = S_OK;
  HRESULT meshResult = S_OK;
  std::vector<std::string> meshTextures = {"tiger.bmp"};  // one entry per material
  HRESULT textureResult = S_OK;
  HRESULT fontResult = S_OK;
  int fontHeight = 14;  // returned by DrawText; 0 makes it fail
  HRESULT bufferResult = S_OK;
  HRESULT lockResult = S_OK;
  HRESULT transformResult = S_OK;
};

class RecordingDevice : public RenderDevice {
 public:
  RecordingDevice(Recording& r, const struct Workspace* ws) : r_(r), ws_(ws) { ++r_.alive; }
  ~RecordingDevice() override { --r_.alive; }
  void SetRenderState(RenderState state, uint32_t value) override;
  HRESULT Clear(uint32_t argb, float z, uint32_t stencil) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Present() override;
  HRESULT SetTransform(TransformState state, const Matrix& matrix) override;
  Matrix GetTransform(TransformState state) const override;
  void SetLight(int index, const Light& light) override;
  void LightEnable(int index, bool enable) override;
  void SetMaterial(const Material& material) override;
  Material GetMaterial() const override { return material_; }
  HRESULT CreateVertexBuffer(uint32_t bytes, std::unique_ptr<RenderVertexBuffer>* buffer) override;
  void SetStreamSource(RenderVertexBuffer* buffer, uint32_t stride) override;
  void DrawLineStrip(uint32_t startVertex, uint32_t segments) override;
  HRESULT LoadMeshFromX(const std::string& path, std::unique_ptr<RenderMesh>* mesh,
                        std::vector<std::string>* textureFiles) override;
  HRESULT CreateTextureFromFile(const std::string& path, std::unique_ptr<RenderTexture>* texture) override;
  HRESULT CreateFont(const FontDescription& description, std::unique_ptr<RenderFont>* font) override;

  Recording& r_;
  const Workspace* ws_;
  Matrix transforms_[3];
  Material material_;
  std::vector<Recording::Ball> frameBalls_;
  std::vector<Recording::Text> frameTexts_;
  bool viewSet_ = false;
};

// The host: a scripted queue, taken one entry per pass; an empty entry is a pass without input.
// When the script runs out, a mouse press ends the viewer.
class RecordingHost : public ViewerHost {
 public:
  Recording& r;
  const Workspace* ws = nullptr;
  std::deque<std::optional<ViewerMessage>> script;
  std::vector<std::string> folders;
  int waits = 0;

  explicit RecordingHost(Recording& recording) : r(recording) {}
  std::unique_ptr<RenderFactory> CreateFactory() override;
  bool TakeMessage(ViewerMessage* message) override;
  void WaitMessage() override { ++waits; }
  std::vector<std::string> ResourceDirectories() const override { return folders; }

  // Script helpers.
  void Key(int key, bool shift = false, bool ctrl = false) {
    script.push_back(ViewerMessage{ViewerMessage::KeyDown, key, shift, ctrl});
  }
  void Idle(int passes) {
    for (int i = 0; i < passes; ++i) script.push_back(std::nullopt);
  }
  void Click() { script.push_back(ViewerMessage{ViewerMessage::ButtonDown, 0, false, false}); }
};
