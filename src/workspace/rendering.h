// The rendering layer the viewer draws through, and the host that gives it a screen and input.
// The desktop puts OpenGL and the window's event queue behind these; the tests a recording.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/camera.h"

using HRESULT = int32_t;  // as in workspace/workspace.h

struct Color4 {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

// A fixed-function material: the lit colour is emissive + ambient · (global ambient + light
// ambient) + diffuse · light diffuse · max(0, n · l).
struct Material {
  Color4 Diffuse;
  Color4 Ambient;
  Color4 Specular;
  Color4 Emissive;
  float Power = 0;
};

// A directional light; Direction is where the light travels.
struct Light {
  Color4 Diffuse;
  Color4 Specular;
  Color4 Ambient;
  Vector3 Direction;
  float Range = 0;
};

enum class RenderState {
  CullMode,
  ZEnable,
  Lighting,
  Ambient,  // the global ambient colour, 0xAARRGGBB
  AlphaBlendEnable,
  SrcBlend,
  DestBlend,
  AmbientMaterialSource,
  DiffuseMaterialSource,
  SpecularMaterialSource,
  EmissiveMaterialSource,
};
inline constexpr uint32_t kCullNone = 1;
inline constexpr uint32_t kBlendSrcColor = 3;   // factor: the source colour
inline constexpr uint32_t kBlendDestColor = 9;  // factor: the destination colour
inline constexpr uint32_t kColorFromMaterial = 0;

enum class TransformState { World, View, Projection };

struct FontDescription {
  int height = 0;  // cell height in pixels
  int weight = 0;  // 400 normal, 700 bold, 900 heavy
  bool italic = false;
  std::string face;
};

class RenderVertexBuffer {
 public:
  virtual ~RenderVertexBuffer() = default;
  virtual HRESULT Lock(uint32_t offset, uint32_t bytes, void** data) = 0;
  virtual HRESULT Unlock() = 0;
};

class RenderMesh {
 public:
  virtual ~RenderMesh() = default;
  virtual void DrawSubset(uint32_t subset) = 0;
};

class RenderTexture {
 public:
  virtual ~RenderTexture() = default;
};

class RenderFont {
 public:
  virtual ~RenderFont() = default;
  // Draws text (lines split at '\n') from the top-left corner, unclipped, in one colour
  // (0xAARRGGBB). Returns the height drawn; 0 means failure.
  virtual int DrawText(std::string_view text, int left, int top, uint32_t argb) = 0;
};

// Draws into the video screen; objects made by it stay usable after it is released.
class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  virtual void SetRenderState(RenderState state, uint32_t value) = 0;
  virtual HRESULT Clear(uint32_t argb, float z, uint32_t stencil) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // Shows the frame; waits for the display's refresh.
  virtual HRESULT Present() = 0;
  virtual HRESULT SetTransform(TransformState state, const Matrix& matrix) = 0;
  virtual Matrix GetTransform(TransformState state) const = 0;
  virtual void SetLight(int index, const Light& light) = 0;
  virtual void LightEnable(int index, bool enable) = 0;
  virtual void SetMaterial(const Material& material) = 0;
  virtual Material GetMaterial() const = 0;

  virtual HRESULT CreateVertexBuffer(uint32_t bytes, std::unique_ptr<RenderVertexBuffer>* buffer) = 0;
  // Stream 0 with position-only vertices (x, y, z floats) of stride bytes.
  virtual void SetStreamSource(RenderVertexBuffer* buffer, uint32_t stride) = 0;
  virtual void DrawLineStrip(uint32_t startVertex, uint32_t segments) = 0;
  // A mesh file; textureFiles gets one entry per material, in file order, empty where the
  // material names no texture.
  virtual HRESULT LoadMeshFromX(const std::string& path, std::unique_ptr<RenderMesh>* mesh,
                                std::vector<std::string>* textureFiles) = 0;
  virtual HRESULT CreateTextureFromFile(const std::string& path, std::unique_ptr<RenderTexture>* texture) = 0;
  virtual HRESULT CreateFont(const FontDescription& description, std::unique_ptr<RenderFont>* font) = 0;
  // The drawn picture's size in pixels, where the layer knows it.
  virtual bool ViewportSize(int* /*width*/, int* /*height*/) const { return false; }
};

class RenderFactory {
 public:
  virtual ~RenderFactory() = default;
  // A device drawing into the host's screen, or a failure code.
  virtual HRESULT CreateDevice(std::unique_ptr<RenderDevice>* device) = 0;
};

// One input event the viewer's loop takes from the program's queue.
struct ViewerMessage {
  enum Kind { KeyDown, ButtonDown } kind = KeyDown;
  int key = 0;         // the virtual-key code of a key-down
  bool shift = false;  // held when the key went down
  bool ctrl = false;
};

class ViewerHost {
 public:
  virtual ~ViewerHost() = default;
  // The rendering layer for the host's screen; null when there is none.
  virtual std::unique_ptr<RenderFactory> CreateFactory() = 0;
  // The next waiting input, without waiting; false when there is none.
  virtual bool TakeMessage(ViewerMessage* message) = 0;
  // Waits until input may be waiting: the paused viewer's pace.
  virtual void WaitMessage() {}
  // Folders holding Baseball.x and tiger.bmp when the start-up directory's res/ does not.
  virtual std::vector<std::string> ResourceDirectories() const { return {}; }
};
