// The viewer's rendering layer on OpenGL (compatibility profile, fixed-function lighting): the
// device draws into a framebuffer of its own and hands each finished frame to its surface.
#pragma once

#include <QtCore/QSize>
#include <QtGui/QImage>
#include <memory>

#include "viewer/camera.h"
#include "workspace/rendering.h"

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// Where a device draws: the context it makes current, and what shows a finished frame.
class GlSurface {
 public:
  virtual ~GlSurface() = default;
  virtual bool MakeCurrent() = 0;
  virtual QSize PixelSize() const = 0;
  // Shows frame (the device's framebuffer, current and bound) and waits for the display.
  virtual void Present(QOpenGLFramebufferObject& frame) = 0;
  // The device goes: its last frame, and the framebuffer it showed is gone.
  virtual void FrameReleased(QImage last) { lastFrame = std::move(last); }
  QImage lastFrame;
};

// The layer over a surface; a device fails when the surface has no OpenGL context.
std::unique_ptr<RenderFactory> CreateGlFactory(std::shared_ptr<GlSurface> surface);

// Whether this platform gives OpenGL contexts at all (Qt's offscreen platform does not).
bool OpenGLAvailable();

// A surface without a window, of a fixed size, whose Present only finishes the frame: for the
// benchmark and for pictures.
class OffscreenGlSurface : public GlSurface {
 public:
  explicit OffscreenGlSurface(QSize size);
  ~OffscreenGlSurface() override;
  bool MakeCurrent() override;
  QSize PixelSize() const override { return size_; }
  void Present(QOpenGLFramebufferObject& frame) override;
  int presents = 0;

 private:
  QSize size_;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOffscreenSurface> surface_;
};

// The context format of the viewer: compatibility profile, one frame per display refresh.
class QSurfaceFormat;
QSurfaceFormat ViewerSurfaceFormat();

// Keeps the graphics driver that the first device loaded in memory until the process ends
// (see gl_driver.cpp).
void KeepGraphicsDriverLoaded();
