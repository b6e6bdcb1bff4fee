// The OpenGL layer's resources: the mesh file read with assimp, textures read with QImage, and
// the overlay font's glyph atlas.
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtOpenGL/QOpenGLFunctions_2_1>
#include <algorithm>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <filesystem>

#include "desktop/viewer_gl_objects.h"
#include "video/status_codes.h"

namespace {

// The error_code overload makes a missing or unreadable path answer false where the other overload
// would throw.
bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// A new texture of a 32-bit RGBA image; its name.
GLuint UploadTexture(QOpenGLFunctions_2_1& gl, const QImage& image, GLint filter) {
  // The context must already be current here. The caller owns the returned name and has to delete
  // it.
  GLuint name = 0;
  gl.glGenTextures(1, &name);
  gl.glBindTexture(GL_TEXTURE_2D, name);
  // Only level 0 is uploaded, while OpenGL's default minifying filter expects mipmaps; without
  // this line the texture would be incomplete and would not be sampled.
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // A QImage pads its rows to 4 bytes, so this alignment reads them without a shift from row to
  // row.
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  image.constBits());
  gl.glBindTexture(GL_TEXTURE_2D, 0);
  return name;
}

}  // namespace

// --- the mesh ---

HRESULT GlDevice::LoadMeshFromX(const std::string& path, std::unique_ptr<RenderMesh>* mesh,
                                std::vector<std::string>* textureFiles) {
  if (!IsFile(path)) return E_FILE_NOT_FOUND;
  // The importer owns the scene, so scene is valid only until this function returns; all that is
  // kept gets copied out of it.
  Assimp::Importer importer;
  // The file's own left-handed coordinates, winding and texture coordinates.
  const aiScene* scene = importer.ReadFile(path, aiProcess_ConvertToLeftHanded | aiProcess_Triangulate);
  // ReadFile returns null on failure. Up to here neither output has been touched.
  if (!scene || !scene->mRootNode || scene->mNumMeshes == 0) return E_INVALID_DATA;
  if (!shared_->Current()) return E_FAIL;

  // One entry per material, in the order of the subsets; a material without a diffuse texture gets
  // an empty string so that the indices stay aligned.
  textureFiles->clear();
  for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
    aiString name;
    const bool named = scene->mMaterials[i]->GetTexture(aiTextureType_DIFFUSE, 0, &name) == AI_SUCCESS;
    textureFiles->push_back(named ? std::string(name.C_Str()) : std::string());
  }
  auto created = std::make_unique<GlMesh>(shared_, this);
  // At least one subset, even for a file without materials; otherwise the size() - 1 below would
  // wrap around.
  created->subsets.resize(std::max(1u, scene->mNumMaterials));
  std::vector<std::vector<float>> vertices(created->subsets.size());
  std::vector<std::vector<GLuint>> indices(created->subsets.size());
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh& part = *scene->mMeshes[m];
    // Parts that share a material are merged into one subset, and a material index beyond the end
    // falls to the last subset.
    const size_t subset = std::min<size_t>(part.mMaterialIndex, created->subsets.size() - 1);
    // A vertex is six floats, so with 144 floats already in the subset base is 24, and a face 0,
    // 1, 2 of this part becomes 24, 25, 26.
    const GLuint base = GLuint(vertices[subset].size() / 6);
    for (unsigned v = 0; v < part.mNumVertices; ++v) {
      const aiVector3D p = part.mVertices[v];
      // Zero normals keep the six-float layout for a part that has none.
      const aiVector3D n = part.HasNormals() ? part.mNormals[v] : aiVector3D(0, 0, 0);
      vertices[subset].insert(vertices[subset].end(), {p.x, p.y, p.z, n.x, n.y, n.z});
    }
    for (unsigned f = 0; f < part.mNumFaces; ++f) {
      const aiFace& face = part.mFaces[f];
      // Triangulating leaves points and lines as they are; skipping them keeps count a multiple of
      // three.
      if (face.mNumIndices != 3) continue;
      for (unsigned k = 0; k < 3; ++k) indices[subset].push_back(base + face.mIndices[k]);
    }
  }
  QOpenGLFunctions_2_1& gl = *shared_->gl;
  // An empty subset gets its buffers too, but its count of 0 keeps DrawSubset from drawing it.
  for (size_t s = 0; s < created->subsets.size(); ++s) {
    GlMeshSubset& subset = created->subsets[s];
    gl.glGenBuffers(1, &subset.vertices);
    gl.glBindBuffer(GL_ARRAY_BUFFER, subset.vertices);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices[s].size() * sizeof(float)), vertices[s].data(),
                    GL_STATIC_DRAW);
    gl.glGenBuffers(1, &subset.indices);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, subset.indices);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices[s].size() * sizeof(GLuint)), indices[s].data(),
                    GL_STATIC_DRAW);
    subset.count = GLsizei(indices[s].size());
  }
  // With a buffer left bound, a later pointer to client memory would be taken as an offset into
  // that buffer.
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  // A plain pointer, as the caller owns the mesh; it stays valid through the move below, and
  // ~GlMesh takes it out of the list.
  meshes_.push_back(created.get());
  *mesh = std::move(created);
  return S_OK;
}

// Leaves the device's list first, whether or not the context can still be made current, so that
// the device keeps no dangling pointer.
GlMesh::~GlMesh() {
  if (device_) std::erase(device_->meshes_, this);
  if (!shared_->Current()) return;
  for (GlMeshSubset& s : subsets) {
    shared_->gl->glDeleteBuffers(1, &s.vertices);
    shared_->gl->glDeleteBuffers(1, &s.indices);
  }
}

void GlMesh::DrawSubset(uint32_t subset) {
  if (device_ && subset < subsets.size() && subsets[subset].count > 0) device_->DrawMesh(subsets[subset]);
}

// --- textures ---

HRESULT GlDevice::CreateTextureFromFile(const std::string& path, std::unique_ptr<RenderTexture>* texture) {
  if (!IsFile(path)) return E_FILE_NOT_FOUND;
  // RGBA8888 fixes the byte order that GL_RGBA with unsigned bytes expects. Converting a null
  // image gives a null image, so one check covers a file that could not be read.
  const QImage image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGBA8888);
  if (image.isNull()) return E_INVALID_DATA;
  if (!shared_->Current()) return E_FAIL;
  const GLuint name = UploadTexture(*shared_->gl, image, GL_LINEAR);
  *texture = std::make_unique<GlTexture>(shared_, name);
  return S_OK;
}

GlTexture::~GlTexture() {
  if (name_ && shared_->Current()) shared_->gl->glDeleteTextures(1, &name_);
}

// --- the font ---

HRESULT GlDevice::CreateFont(const FontDescription& description, std::unique_ptr<RenderFont>* font) {
  // Build uploads the atlas without making the context current itself, so that has to happen
  // first.
  if (!shared_->Current()) return E_FAIL;
  auto created = std::make_unique<GlFont>(shared_);
  if (!created->Build(description)) return E_FAIL;
  *font = std::move(created);
  return S_OK;
}

bool GlFont::Build(const FontDescription& d) {
  QFont font(QString::fromStdString(d.face));
  font.setWeight(QFont::Weight(std::clamp(d.weight, 100, 900)));
  font.setItalic(d.italic);
  font.setStyleStrategy(QFont::PreferAntialias);
  // The height is the character cell's, from the top of the tallest letter to the bottom of
  // the lowest.
  int pixels = std::max(1, d.height);
  // The pixel size is that of the em square, and a whole line is usually taller; the loop below
  // shrinks it pixel by pixel until the line fits or the size is 1.
  font.setPixelSize(pixels);
  while (pixels > 1 && QFontMetrics(font).height() > d.height) font.setPixelSize(--pixels);
  const QFontMetrics metrics(font);
  lineHeight_ = std::max(1, d.height);
  // Room around each glyph for strokes that reach past its advance, as italics do. DrawText takes
  // the same pad off again.
  pad_ = 2;
  cellWidth_ = metrics.maxWidth() + 2 * pad_;
  const int cellHeight = lineHeight_ + 2 * pad_;
  // 16 x 6 gives 96 cells for the 95 characters.
  const int columns = 16, rows = 6;
  QImage atlas(columns * cellWidth_, rows * cellHeight, QImage::Format_RGBA8888);
  atlas.fill(Qt::transparent);
  {
    // The painter ends with this block, before the atlas is uploaded.
    QPainter painter(&atlas);
    painter.setFont(font);
    // White, so that modulating by the vertex colour in DrawText yields exactly the text's colour.
    painter.setPen(Qt::white);
    for (int c = 0; c < 95; ++c) {
      // For 'A', c is 33: column 1, row 2.
      const int x = (c % columns) * cellWidth_, y = (c / columns) * cellHeight;
      painter.drawText(x + pad_, y + pad_ + metrics.ascent(), QString(QChar(' ' + c)));
      Glyph& g = glyphs_[c];
      g.u0 = float(x) / atlas.width();
      g.v0 = float(y) / atlas.height();
      g.u1 = float(x + cellWidth_) / atlas.width();
      g.v1 = float(y + cellHeight) / atlas.height();
      // The advance leaves out the padding, so neighbouring quads overlap while the letters keep
      // their normal spacing.
      g.advance = metrics.horizontalAdvance(QChar(' ' + c));
    }
  }
  texture_ = UploadTexture(*shared_->gl, atlas, GL_NEAREST);
  return texture_ != 0;
}

GlFont::~GlFont() {
  if (texture_ && shared_->Current()) shared_->gl->glDeleteTextures(1, &texture_);
}

// Returns the height of the text in pixels. The context must be current and the target framebuffer
// bound. Both matrices are replaced, and lighting, depth test and culling stay off, so 3D drawing
// afterwards has to set its own state.
int GlFont::DrawText(std::string_view text, int left, int top, uint32_t argb) {
  if (!texture_) return 0;
  QOpenGLFunctions_2_1& gl = *shared_->gl;
  const QSize size = shared_->size;
  // Window pixels, y down; the texts lie under whatever is drawn after them.
  gl.glMatrixMode(GL_PROJECTION);
  gl.glLoadIdentity();
  gl.glOrtho(0, size.width(), size.height(), 0, -1, 1);
  gl.glMatrixMode(GL_MODELVIEW);
  gl.glLoadIdentity();
  gl.glDisable(GL_LIGHTING);
  gl.glDisable(GL_DEPTH_TEST);
  gl.glDisable(GL_CULL_FACE);
  gl.glEnable(GL_BLEND);
  // The separate alpha factors leave the framebuffer's own alpha as it was.
  gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  gl.glEnable(GL_TEXTURE_2D);
  gl.glBindTexture(GL_TEXTURE_2D, texture_);
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The casts keep the low byte: 0xFF3366CC gives red 0x33, green 0x66, blue 0xCC and alpha 0xFF.
  gl.glColor4ub(GLubyte(argb >> 16), GLubyte(argb >> 8), GLubyte(argb), GLubyte(argb >> 24));
  int x = left, y = top, lines = 1;
  const int cellHeight = lineHeight_ + 2 * pad_;
  gl.glBegin(GL_QUADS);
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      x = left;
      y += lineHeight_;
      // A newline at the very end adds no line: "a\nb\n" counts as two. Empty text still counts as
      // one.
      if (i + 1 < text.size()) ++lines;
      continue;
    }
    // Any other byte is drawn as '?', so a character of two UTF-8 bytes shows as two of them.
    const Glyph& g = glyphs_[c >= ' ' && c <= '~' ? c - ' ' : '?' - ' '];
    const float x0 = float(x - pad_), y0 = float(y - pad_);
    const float x1 = x0 + cellWidth_, y1 = y0 + cellHeight;
    gl.glTexCoord2f(g.u0, g.v0), gl.glVertex2f(x0, y0);
    gl.glTexCoord2f(g.u1, g.v0), gl.glVertex2f(x1, y0);
    gl.glTexCoord2f(g.u1, g.v1), gl.glVertex2f(x1, y1);
    gl.glTexCoord2f(g.u0, g.v1), gl.glVertex2f(x0, y1);
    x += g.advance;
  }
  gl.glEnd();
  gl.glBindTexture(GL_TEXTURE_2D, 0);
  gl.glDisable(GL_TEXTURE_2D);
  // Blending stays enabled, but with these factors it writes the source unchanged.
  gl.glBlendFunc(GL_ONE, GL_ZERO);
  return lines * lineHeight_;
}
