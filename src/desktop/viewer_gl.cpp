/*
 * Draws the viewer's scene through OpenGL 2.1 behind an interface in the style of Direct3D. The
 * device's setters only record states, matrices, light and material; ApplyState turns the whole
 * record into GL calls before each draw. A draw therefore runs Bind, ApplyState and then the draw
 * call, and Present hands the device's framebuffer to the surface. The device and its vertex
 * buffers share the surface and the GL functions through GlShared, so a buffer can still make the
 * context current when it is released.
 */
#include "desktop/viewer_gl.h"

#include <algorithm>

#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtGui/QSurfaceFormat>
#include <QtOpenGL/QOpenGLFramebufferObject>
#include <QtOpenGL/QOpenGLFunctions_2_1>
#include <QtOpenGL/QOpenGLVersionFunctionsFactory>

#include "desktop/viewer_gl_objects.h"
#include "video/status_codes.h"

QSurfaceFormat ViewerSurfaceFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(2, 1);
  // The matrix stack, lights and materials that ApplyState uses do not exist in a core profile.
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setDepthBufferSize(16);
  format.setSwapInterval(1);
  return format;
}

bool OpenGLAvailable() {
  QOpenGLContext context;
  context.setFormat(ViewerSurfaceFormat());
  return context.create();
}

OffscreenGlSurface::OffscreenGlSurface(QSize size) : size_(size) {
  context_ = std::make_unique<QOpenGLContext>();
  context_->setFormat(ViewerSurfaceFormat());
  surface_ = std::make_unique<QOffscreenSurface>();
  surface_->setFormat(ViewerSurfaceFormat());
  surface_->create();
  // A context that could not be created is dropped, so that MakeCurrent returns false and
  // CreateDevice ends in E_FAIL.
  if (!context_->create()) context_.reset();
}

OffscreenGlSurface::~OffscreenGlSurface() {
  // Members are destroyed in reverse order, the surface before the context, so the context lets go
  // of the surface first.
  if (context_) context_->doneCurrent();
}

bool OffscreenGlSurface::MakeCurrent() { return context_ && context_->makeCurrent(surface_.get()); }

// Relies on a current context, which GlDevice::Present provides through Bind. glFinish waits until
// the drawing is done, so presents counts finished frames rather than queued commands.
void OffscreenGlSurface::Present(QOpenGLFramebufferObject&) {
  QOpenGLContext::currentContext()->functions()->glFinish();
  ++presents;
}

// --- the shared context of one device and everything it made ---

GlShared::GlShared(std::shared_ptr<GlSurface> s, QOpenGLFunctions_2_1* functions)
    : surface(std::move(s)), gl(functions) {}

bool GlShared::Current() { return surface->MakeCurrent(); }

namespace {

class GlFactory : public RenderFactory {
 public:
  explicit GlFactory(std::shared_ptr<GlSurface> surface) : surface_(std::move(surface)) {}
  HRESULT CreateDevice(std::unique_ptr<RenderDevice>* device) override {
    if (!surface_->MakeCurrent()) return E_FAIL;
    // The functions are looked up for the current context, so this has to follow MakeCurrent.
    auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(QOpenGLContext::currentContext());
    if (!gl || !gl->initializeOpenGLFunctions()) return E_FAIL;
    KeepGraphicsDriverLoaded();
    auto shared = std::make_shared<GlShared>(surface_, gl);
    auto created = std::make_unique<GlDevice>(shared);
    // The caller's pointer is written only on success; a device without a usable framebuffer is
    // destroyed here.
    if (!created->Valid()) return E_FAIL;
    *device = std::move(created);
    return S_OK;
  }

 private:
  std::shared_ptr<GlSurface> surface_;
};

// Turns Direct3D's blend numbers into GL's. Source 5 with destination 6 is ordinary transparency:
// source alpha against one minus source alpha. A number outside 1 to 10 becomes GL_ONE.
GLenum BlendFactor(uint32_t d3d) {
  switch (d3d) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

void Colour(const Color4& c, GLfloat out[4]) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

// Splits 0xAARRGGBB into red, green, blue and alpha from 0 to 1: 0x80FF0000 gives 1, 0, 0 and
// about 0.502.
void ArgbColour(uint32_t argb, GLfloat out[4]) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = (argb >> 24) / 255.0f;
}

}  // namespace

std::unique_ptr<RenderFactory> CreateGlFactory(std::shared_ptr<GlSurface> surface) {
  return std::make_unique<GlFactory>(std::move(surface));
}

// --- the device ---

GlDevice::GlDevice(std::shared_ptr<GlShared> shared) : shared_(std::move(shared)) {
  // The fixed-function defaults the viewer builds on.
  states_[int(RenderState::CullMode)] = 3;  // counter-clockwise faces culled until told otherwise
  states_[int(RenderState::ZEnable)] = 1;
  states_[int(RenderState::Lighting)] = 1;
  // By BlendFactor these are GL_ONE and GL_ZERO: blending switched on without other factors still
  // replaces the old colour.
  states_[int(RenderState::SrcBlend)] = 2;
  states_[int(RenderState::DestBlend)] = 1;
  for (Matrix& m : transforms_) m = IdentityMatrix();
  QOpenGLFramebufferObjectFormat format;
  format.setAttachment(QOpenGLFramebufferObject::Depth);
  // Needs the context current, as CreateDevice has made it. The framebuffer takes the size the
  // surface has at this moment.
  frame_ = std::make_unique<QOpenGLFramebufferObject>(shared_->surface->PixelSize(), format);
}

GlDevice::~GlDevice() {
  // A mesh may outlive the device, so its pointer back is cleared first, even when the context can
  // no longer be made current.
  for (GlMesh* mesh : meshes_) mesh->device_ = nullptr;
  if (!shared_->Current()) return;
  // The picture is read before the framebuffer goes, and both need the context. The flag turns
  // GL's bottom-up rows top down.
  shared_->surface->FrameReleased(frame_->toImage(true).convertToFormat(QImage::Format_RGB32));
  frame_.reset();
}

bool GlDevice::Valid() const { return frame_ && frame_->isValid(); }

bool GlDevice::ViewportSize(int* width, int* height) const {
  if (!frame_) return false;
  *width = frame_->width();
  *height = frame_->height();
  return true;
}

void GlDevice::SetRenderState(RenderState state, uint32_t value) { states_[int(state)] = value; }

HRESULT GlDevice::Clear(uint32_t argb, float z, uint32_t stencil) {
  if (!Bind()) return E_FAIL;
  QOpenGLFunctions_2_1& gl = *shared_->gl;
  GLfloat c[4];
  ArgbColour(argb, c);
  // glClear obeys the write masks, and ApplyState leaves alpha writes off; without this the alpha
  // would not be cleared to 1.
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.glDepthMask(GL_TRUE);
  gl.glClearColor(c[0], c[1], c[2], 1.0f);  // the desktop's format has no alpha
  gl.glClearDepth(z);
  gl.glClearStencil(GLint(stencil));
  gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return S_OK;
}

HRESULT GlDevice::BeginScene() { return Bind() ? S_OK : E_FAIL; }

HRESULT GlDevice::EndScene() { return S_OK; }

HRESULT GlDevice::Present() {
  if (!Bind()) return E_FAIL;
  shared_->surface->Present(*frame_);
  return S_OK;
}

// Clearing, drawing and presenting all pass through here, because another context or framebuffer
// may have been bound since the last call.
bool GlDevice::Bind() {
  if (!shared_->Current() || !frame_->bind()) return false;
  shared_->gl->glViewport(0, 0, frame_->width(), frame_->height());
  shared_->size = frame_->size();
  return true;
}

HRESULT GlDevice::SetTransform(TransformState state, const Matrix& matrix) {
  transforms_[int(state)] = matrix;
  return S_OK;
}

Matrix GlDevice::GetTransform(TransformState state) const { return transforms_[int(state)]; }

void GlDevice::SetLight(int index, const Light& light) {
  // One light is kept; settings for another index are ignored.
  if (index == 0) light_ = light;
}

void GlDevice::LightEnable(int index, bool enable) {
  if (index == 0) lightEnabled_ = enable;
}

void GlDevice::SetMaterial(const Material& material) { material_ = material; }

Material GlDevice::GetMaterial() const { return material_; }

// Matrices act on row vectors; stored row by row they are what OpenGL reads column by column.
void GlDevice::ApplyState() {
  QOpenGLFunctions_2_1& gl = *shared_->gl;
  // Alpha is not written, so blending cannot disturb the opaque alpha that Clear stored.
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  gl.glDisable(GL_TEXTURE_2D);
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadMatrixf(&transforms_[int(TransformState::Projection)].m[0][0]);
  gl.glMatrixMode(GL_MODELVIEW);
  // The light is given in the world and seen through the view, as the vertices are.
  gl.glLoadMatrixf(&transforms_[int(TransformState::View)].m[0][0]);
  // The record holds the way the light travels, while GL wants the way towards it: (0, -2, 0)
  // becomes (0, 1, 0). The fourth component 0 makes the light directional.
  const Vector3 towards = Normalize({-light_.Direction.x, -light_.Direction.y, -light_.Direction.z});
  const GLfloat position[4] = {towards.x, towards.y, towards.z, 0.0f};
  // GL transforms the position by the modelview matrix loaded at this call, so it must come before
  // the world matrix goes in, or the light would move with each object.
  gl.glLightfv(GL_LIGHT0, GL_POSITION, position);
  const Matrix worldView =
      Multiply(transforms_[int(TransformState::World)], transforms_[int(TransformState::View)]);
  gl.glLoadMatrixf(&worldView.m[0][0]);

  GLfloat c[4];
  Colour(light_.Ambient, c);
  gl.glLightfv(GL_LIGHT0, GL_AMBIENT, c);
  Colour(light_.Diffuse, c);
  gl.glLightfv(GL_LIGHT0, GL_DIFFUSE, c);
  Colour(light_.Specular, c);
  gl.glLightfv(GL_LIGHT0, GL_SPECULAR, c);
  if (lightEnabled_)
    gl.glEnable(GL_LIGHT0);
  else
    gl.glDisable(GL_LIGHT0);
  ArgbColour(states_[int(RenderState::Ambient)], c);
  gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
  gl.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  if (states_[int(RenderState::Lighting)])
    gl.glEnable(GL_LIGHTING);
  else
    gl.glDisable(GL_LIGHTING);
  gl.glDisable(GL_COLOR_MATERIAL);  // every colour from the material
  Colour(material_.Ambient, c);
  gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  Colour(material_.Diffuse, c);
  gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
  Colour(material_.Specular, c);
  gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
  Colour(material_.Emissive, c);
  gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
  // GL refuses an exponent outside 0 to 128 and keeps the previous one; a Power of 200 is sent as
  // 128.
  gl.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.Power, 0.0f, 128.0f));
  // Counts only with lighting off, when the vertices are then drawn white.
  gl.glColor4f(1, 1, 1, 1);
  gl.glEnable(GL_NORMALIZE);  // the ball's scaling leaves its normals of unit length
  gl.glShadeModel(GL_SMOOTH);

  if (states_[int(RenderState::AlphaBlendEnable)]) {
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(BlendFactor(states_[int(RenderState::SrcBlend)]), BlendFactor(states_[int(RenderState::DestBlend)]));
  } else {
    gl.glDisable(GL_BLEND);
  }
  if (states_[int(RenderState::ZEnable)]) {
    gl.glEnable(GL_DEPTH_TEST);
    // Equal depths pass. With GL_LESS, points at depth 1 would vanish against a buffer cleared to
    // 1.
    gl.glDepthFunc(GL_LEQUAL);
  } else {
    gl.glDisable(GL_DEPTH_TEST);
  }
  gl.glDepthMask(GL_TRUE);
  // The near plane at 0 puts every point on the far edge of the depth range: no point is cut
  // off there, and all get the depth 1.
  gl.glEnable(GL_DEPTH_CLAMP);
  // Faces wind clockwise in front, as in the mesh file.
  const uint32_t cull = states_[int(RenderState::CullMode)];
  if (cull == kCullNone) {
    gl.glDisable(GL_CULL_FACE);
  } else {
    gl.glEnable(GL_CULL_FACE);
    gl.glFrontFace(GL_CW);
    // The front is clockwise, so 2 culls clockwise faces and the default 3 culls counter-clockwise
    // ones.
    gl.glCullFace(cull == 2 ? GL_FRONT : GL_BACK);
  }
}

HRESULT GlDevice::CreateVertexBuffer(uint32_t bytes, std::unique_ptr<RenderVertexBuffer>* buffer) {
  if (!shared_->Current()) return E_FAIL;
  auto created = std::make_unique<GlVertexBuffer>(shared_, bytes);
  if (!created->Valid()) return E_OUTOFMEMORY;
  *buffer = std::move(created);
  return S_OK;
}

// The buffer is not owned: it must live until the last draw from it, or another be set. Null makes
// DrawLineStrip do nothing. The cast relies on a buffer made by CreateVertexBuffer.
void GlDevice::SetStreamSource(RenderVertexBuffer* buffer, uint32_t stride) {
  stream_ = static_cast<GlVertexBuffer*>(buffer);
  stride_ = stride;
}

void GlDevice::DrawLineStrip(uint32_t startVertex, uint32_t segments) {
  if (!stream_ || segments == 0 || !Bind()) return;
  ApplyState();
  QOpenGLFunctions_2_1& gl = *shared_->gl;
  gl.glNormal3f(0, 0, 0);  // the trail has no normals: only the ambient part lights it
  gl.glBindBuffer(GL_ARRAY_BUFFER, stream_->name());
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  gl.glDisableClientState(GL_NORMAL_ARRAY);
  // With a buffer bound, the null pointer means its byte 0, so the bind comes first. Three floats
  // are read at the start of each vertex; the stride skips the rest.
  gl.glVertexPointer(3, GL_FLOAT, GLsizei(stride_), nullptr);
  // A strip has one more point than segments: start 4 with 3 segments draws vertices 4 to 7.
  gl.glDrawArrays(GL_LINE_STRIP, GLint(startVertex), GLsizei(segments + 1));
  gl.glDisableClientState(GL_VERTEX_ARRAY);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlDevice::DrawMesh(const GlMeshSubset& subset) {
  if (!Bind()) return;
  ApplyState();
  QOpenGLFunctions_2_1& gl = *shared_->gl;
  gl.glBindBuffer(GL_ARRAY_BUFFER, subset.vertices);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, subset.indices);
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  gl.glEnableClientState(GL_NORMAL_ARRAY);
  // Each vertex is six floats, 24 bytes: the position at byte 0 and the normal at byte 12.
  gl.glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
  gl.glNormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
  gl.glDrawElements(GL_TRIANGLES, subset.count, GL_UNSIGNED_INT, nullptr);
  gl.glDisableClientState(GL_NORMAL_ARRAY);
  gl.glDisableClientState(GL_VERTEX_ARRAY);
  // Left bound, these buffers would turn a later client-side pointer into an offset into them.
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// --- the trail's vertex buffer ---

GlVertexBuffer::GlVertexBuffer(std::shared_ptr<GlShared> shared, uint32_t bytes)
    : shared_(std::move(shared)), staging_(bytes) {
  // The caller has made the context current. Storage is only reserved here; Unlock fills it.
  shared_->gl->glGenBuffers(1, &name_);
  shared_->gl->glBindBuffer(GL_ARRAY_BUFFER, name_);
  shared_->gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STATIC_DRAW);
  shared_->gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

GlVertexBuffer::~GlVertexBuffer() {
  if (name_ && shared_->Current()) shared_->gl->glDeleteBuffers(1, &name_);
}

HRESULT GlVertexBuffer::Lock(uint32_t offset, uint32_t bytes, void** data) {
  // Added in 64 bits: offset 0xFFFFFFF0 plus 32 bytes would wrap to 16 in 32 bits and could pass.
  // A second Lock before Unlock is refused too.
  if (locked_ || uint64_t(offset) + bytes > staging_.size()) return E_INVALIDARG;
  locked_ = true;
  *data = staging_.data() + offset;
  return S_OK;
}

HRESULT GlVertexBuffer::Unlock() {
  if (!locked_) return E_INVALIDARG;
  // Released before the context is tried, so that a failed upload does not leave the buffer locked
  // for good.
  locked_ = false;
  if (!shared_->Current()) return E_FAIL;
  shared_->gl->glBindBuffer(GL_ARRAY_BUFFER, name_);
  // The whole copy is sent, not just the locked part, so data from an earlier failed Unlock goes
  // up as well.
  shared_->gl->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(staging_.size()), staging_.data());
  shared_->gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  return S_OK;
}
