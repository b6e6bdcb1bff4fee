/*
 * Stands in for a real renderer: calls are written as text into one shared Recording, with some
 * values kept apart for closer checks. The host hands out a factory, the factory a device, and the
 * device buffers, meshes, textures and fonts, all holding a reference to that Recording, so it
 * must outlive them. Drawn balls and texts gather in the device until Present turns them into one
 * frame. Constructors and destructors keep the alive count, so zero after a run means everything
 * was released. Creation calls and Lock, when told to fail, are still logged and leave their
 * output untouched.
 */
#include "viewer/recording_layer.h"

#include <cstdio>

#include "workspace/workspace.h"

namespace {

class RecordingBuffer : public RenderVertexBuffer {
 public:
  // The size comes in bytes and the storage is floats of four bytes: 3372 bytes become 843 floats,
  // which is x, y and z for 281 rows.
  RecordingBuffer(Recording& r, uint32_t bytes) : r_(r), data_(bytes / 4) { ++r_.alive; }
  ~RecordingBuffer() override { --r_.alive; }
  HRESULT Lock(uint32_t offset, uint32_t bytes, void** data) override {
    r_.calls.push_back("Lock " + std::to_string(offset) + " " + std::to_string(bytes));
    if (FAILED(r_.lockResult)) return r_.lockResult;
    *data = data_.data();
    return S_OK;
  }
  HRESULT Unlock() override {
    r_.calls.push_back("Unlock");
    r_.vertices = data_;
    return S_OK;
  }

 private:
  Recording& r_;
  std::vector<float> data_;
};

class RecordingMesh : public RenderMesh {
 public:
  RecordingMesh(Recording& r, RecordingDevice& device) : r_(r), device_(device) { ++r_.alive; }
  ~RecordingMesh() override { --r_.alive; }
  void DrawSubset(uint32_t subset) override {
    r_.calls.push_back("DrawSubset " + std::to_string(subset));
    // Slot 1 holds the view transform, which the viewer sets anew for each ball, so the matrix in
    // force at this moment is the ball's own placement. Both values are copied, since the next
    // ball overwrites them.
    device_.frameBalls_.push_back({device_.transforms_[1], device_.material_});
  }

 private:
  Recording& r_;
  RecordingDevice& device_;  // the test keeps the device alive as long as the mesh
};

class RecordingTexture : public RenderTexture {
 public:
  explicit RecordingTexture(Recording& r) : r_(r) { ++r_.alive; }
  ~RecordingTexture() override { --r_.alive; }

 private:
  Recording& r_;
};

class RecordingFont : public RenderFont {
 public:
  RecordingFont(Recording& r, RecordingDevice& device) : r_(r), device_(device) { ++r_.alive; }
  ~RecordingFont() override { --r_.alive; }
  int DrawText(std::string_view text, int left, int top, uint32_t argb) override {
    r_.calls.push_back("DrawText " + std::to_string(left) + " " + std::to_string(top));
    // Stored even when fontHeight is 0 and the call counts as failed, so a test can see which text
    // was tried last.
    device_.frameTexts_.push_back({std::string(text), left, top, argb});
    return r_.fontHeight;
  }

 private:
  Recording& r_;
  RecordingDevice& device_;
};

class RecordingFactory : public RenderFactory {
 public:
  RecordingFactory(Recording& r, const Workspace* ws) : r_(r), ws_(ws) { ++r_.alive; }
  ~RecordingFactory() override { --r_.alive; }
  HRESULT CreateDevice(std::unique_ptr<RenderDevice>* device) override {
    r_.calls.push_back("CreateDevice");
    if (FAILED(r_.deviceResult)) return r_.deviceResult;
    *device = std::make_unique<RecordingDevice>(r_, ws_);
    return S_OK;
  }

 private:
  Recording& r_;
  const Workspace* ws_;
};

}  // namespace

void RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
  r_.calls.push_back("SetRenderState " + std::to_string(int(state)) + " " + std::to_string(value));
}

HRESULT RecordingDevice::Clear(uint32_t argb, float z, uint32_t stencil) {
  char text[64];
  std::snprintf(text, sizeof text, "Clear %08X %g %u", argb, z, stencil);
  r_.calls.push_back(text);
  return S_OK;
}

HRESULT RecordingDevice::BeginScene() {
  r_.calls.push_back("BeginScene");
  return S_OK;
}

HRESULT RecordingDevice::EndScene() {
  r_.calls.push_back("EndScene");
  return S_OK;
}

HRESULT RecordingDevice::Present() {
  r_.calls.push_back("Present");
  ++r_.presents;
  // Each present adds one entry here, even an empty one, so index f means the same frame in balls,
  // texts and cameraViews.
  r_.balls.push_back(std::move(frameBalls_));
  r_.texts.push_back(std::move(frameTexts_));
  // A moved-from vector is valid but its content is unspecified, so both are cleared before the
  // next frame fills them.
  frameBalls_.clear();
  frameTexts_.clear();
  if (ws_) r_.drawnCameras.push_back(ws_->m_camSmoothed);
  // A frame that set no view was drawn with the one left from before; storing that keeps the index
  // in step with balls.
  if (!viewSet_) r_.cameraViews.push_back(transforms_[1]);
  viewSet_ = false;
  return S_OK;
}

HRESULT RecordingDevice::SetTransform(TransformState state, const Matrix& matrix) {
  r_.calls.push_back("SetTransform " + std::to_string(int(state)));
  transforms_[int(state)] = matrix;
  // Balls are placed through the view transform too, so only the first one of a frame is the
  // camera. Present resets the flag for the next frame.
  if (state == TransformState::View && !viewSet_) {
    r_.cameraViews.push_back(matrix);
    viewSet_ = true;
  }
  // The matrix is already stored, so a failure reported to the viewer does not change what is
  // recorded.
  return r_.transformResult;
}

Matrix RecordingDevice::GetTransform(TransformState state) const { return transforms_[int(state)]; }

void RecordingDevice::SetLight(int index, const Light&) { r_.calls.push_back("SetLight " + std::to_string(index)); }

void RecordingDevice::LightEnable(int index, bool enable) {
  r_.calls.push_back("LightEnable " + std::to_string(index) + " " + std::to_string(enable));
}

void RecordingDevice::SetMaterial(const Material& material) {
  r_.calls.push_back("SetMaterial");
  material_ = material;
}

HRESULT RecordingDevice::CreateVertexBuffer(uint32_t bytes, std::unique_ptr<RenderVertexBuffer>* buffer) {
  r_.calls.push_back("CreateVertexBuffer " + std::to_string(bytes));
  if (FAILED(r_.bufferResult)) return r_.bufferResult;
  *buffer = std::make_unique<RecordingBuffer>(r_, bytes);
  return S_OK;
}

void RecordingDevice::SetStreamSource(RenderVertexBuffer*, uint32_t stride) {
  r_.calls.push_back("SetStreamSource " + std::to_string(stride));
}

void RecordingDevice::DrawLineStrip(uint32_t startVertex, uint32_t segments) {
  r_.calls.push_back("DrawLineStrip " + std::to_string(startVertex) + " " + std::to_string(segments));
  r_.lineSegments.push_back(segments);
}

HRESULT RecordingDevice::LoadMeshFromX(const std::string& path, std::unique_ptr<RenderMesh>* mesh,
                                       std::vector<std::string>* textureFiles) {
  r_.calls.push_back("LoadMeshFromX");
  r_.meshPaths.push_back(path);
  if (FAILED(r_.meshResult)) return r_.meshResult;
  *mesh = std::make_unique<RecordingMesh>(r_, *this);
  *textureFiles = r_.meshTextures;
  return S_OK;
}

HRESULT RecordingDevice::CreateTextureFromFile(const std::string& path, std::unique_ptr<RenderTexture>* texture) {
  r_.calls.push_back("CreateTextureFromFile");
  r_.texturePaths.push_back(path);
  if (FAILED(r_.textureResult)) return r_.textureResult;
  *texture = std::make_unique<RecordingTexture>(r_);
  return S_OK;
}

HRESULT RecordingDevice::CreateFont(const FontDescription& d, std::unique_ptr<RenderFont>* font) {
  r_.calls.push_back("CreateFont " + std::to_string(d.height) + " " + std::to_string(d.weight));
  if (FAILED(r_.fontResult)) return r_.fontResult;
  *font = std::make_unique<RecordingFont>(r_, *this);
  return S_OK;
}

std::unique_ptr<RenderFactory> RecordingHost::CreateFactory() {
  r.calls.push_back("CreateFactory");
  if (r.noFactory) return nullptr;
  return std::make_unique<RecordingFactory>(r, ws);
}

bool RecordingHost::TakeMessage(ViewerMessage* message) {
  if (script.empty()) {
    *message = {ViewerMessage::ButtonDown, 0, false, false};
    return true;
  }
  std::optional<ViewerMessage> next = script.front();
  // Taken off the queue before the test below, so an empty entry costs exactly one pass and
  // whatever is left in script afterwards was never read.
  script.pop_front();
  if (!next) return false;
  *message = *next;
  return true;
}
