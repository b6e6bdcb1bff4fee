// The objects of the OpenGL rendering layer. Each holds the shared context, so whichever is
// released last releases the context; the device may go before what it made.
#pragma once

#include <QtCore/QSize>
#include <QtGui/qopengl.h>
#include <memory>
#include <vector>

#include "desktop/viewer_gl.h"

class QOpenGLFramebufferObject;
class QOpenGLFunctions_2_1;

struct GlShared {
  GlShared(std::shared_ptr<GlSurface> surface, QOpenGLFunctions_2_1* gl);
  bool Current();  // makes the context current; false when it is gone
  std::shared_ptr<GlSurface> surface;
  QOpenGLFunctions_2_1* gl;
  QSize size;  // of the framebuffer drawn into
};

class GlVertexBuffer : public RenderVertexBuffer {
 public:
  GlVertexBuffer(std::shared_ptr<GlShared> shared, uint32_t bytes);
  ~GlVertexBuffer() override;
  HRESULT Lock(uint32_t offset, uint32_t bytes, void** data) override;
  HRESULT Unlock() override;
  bool Valid() const { return name_ != 0; }
  GLuint name() const { return name_; }

 private:
  std::shared_ptr<GlShared> shared_;
  std::vector<uint8_t> staging_;
  GLuint name_ = 0;
  bool locked_ = false;
};

// One subset of a mesh: interleaved positions and normals, and triangle indices.
struct GlMeshSubset {
  GLuint vertices = 0;
  GLuint indices = 0;
  GLsizei count = 0;
};

class GlDevice;

class GlMesh : public RenderMesh {
 public:
  GlMesh(std::shared_ptr<GlShared> shared, GlDevice* device) : device_(device), shared_(std::move(shared)) {}
  ~GlMesh() override;
  void DrawSubset(uint32_t subset) override;
  std::vector<GlMeshSubset> subsets;  // by material index
  // The device that draws it; cleared when the device goes.
  GlDevice* device_;

 private:
  std::shared_ptr<GlShared> shared_;
};

class GlTexture : public RenderTexture {
 public:
  GlTexture(std::shared_ptr<GlShared> shared, GLuint name) : shared_(std::move(shared)), name_(name) {}
  ~GlTexture() override;

 private:
  std::shared_ptr<GlShared> shared_;
  GLuint name_;
};

// Text from an atlas of the printable ASCII characters, drawn as textured quads.
class GlFont : public RenderFont {
 public:
  explicit GlFont(std::shared_ptr<GlShared> shared) : shared_(std::move(shared)) {}
  ~GlFont() override;
  bool Build(const FontDescription& description);
  int DrawText(std::string_view text, int left, int top, uint32_t argb) override;

 private:
  struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int advance = 0;
  };
  std::shared_ptr<GlShared> shared_;
  GLuint texture_ = 0;
  Glyph glyphs_[95];  // ' ' to '~'
  int cellWidth_ = 0, lineHeight_ = 0, pad_ = 0;
};

class GlDevice : public RenderDevice {
 public:
  explicit GlDevice(std::shared_ptr<GlShared> shared);
  ~GlDevice() override;
  bool Valid() const;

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
  Material GetMaterial() const override;
  HRESULT CreateVertexBuffer(uint32_t bytes, std::unique_ptr<RenderVertexBuffer>* buffer) override;
  void SetStreamSource(RenderVertexBuffer* buffer, uint32_t stride) override;
  void DrawLineStrip(uint32_t startVertex, uint32_t segments) override;
  HRESULT LoadMeshFromX(const std::string& path, std::unique_ptr<RenderMesh>* mesh,
                        std::vector<std::string>* textureFiles) override;
  HRESULT CreateTextureFromFile(const std::string& path, std::unique_ptr<RenderTexture>* texture) override;
  HRESULT CreateFont(const FontDescription& description, std::unique_ptr<RenderFont>* font) override;
  bool ViewportSize(int* width, int* height) const override;

  void DrawMesh(const GlMeshSubset& subset);

 private:
  bool Bind();  // the context current, the frame bound, the viewport set
  void ApplyState();

  std::shared_ptr<GlShared> shared_;
  std::unique_ptr<QOpenGLFramebufferObject> frame_;  // the back buffer
  uint32_t states_[int(RenderState::EmissiveMaterialSource) + 1] = {};
  Matrix transforms_[3];
  Light light_;
  bool lightEnabled_ = false;
  Material material_;
  GlVertexBuffer* stream_ = nullptr;
  uint32_t stride_ = 0;
  std::vector<GlMesh*> meshes_;  // told when the device goes
  friend class GlMesh;
};
