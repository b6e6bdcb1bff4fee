// The viewer over the window's video screen: an OpenGL widget covering it, the program's input
// taken away while the viewer runs, one frame per display refresh.
#include "desktop/viewer_screen.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtGui/QWindow>
#include <QtOpenGL/QOpenGLFramebufferObject>
#include <QtOpenGLWidgets/QOpenGLWidget>
#include <QtWidgets/QApplication>
#include <deque>

#include "desktop/viewer_gl.h"
#include "desktop/viewer_keys.h"
#include "video/status_codes.h"
#include "viewer/viewer.h"

namespace {

// Shows the frame the device finished last.
class ViewerWidget : public QOpenGLWidget {
 public:
  using QOpenGLWidget::QOpenGLWidget;
  QOpenGLFramebufferObject* frame = nullptr;

 protected:
  void paintGL() override {
    if (!frame) {
      QOpenGLFunctions* gl = context()->functions();
      gl->glClearColor(0, 0, 0, 1);
      gl->glClear(GL_COLOR_BUFFER_BIT);
      return;
    }
    const QRect all(QPoint(), frame->size());
    QOpenGLFramebufferObject::blitFramebuffer(nullptr, all, frame, all);
  }
};

class WidgetSurface : public GlSurface {
 public:
  explicit WidgetSurface(QWidget* screen) : widget_(new ViewerWidget(screen)) {
    widget_->setFormat(ViewerSurfaceFormat());
    widget_->setGeometry(screen->rect());
    widget_->setFocusPolicy(Qt::NoFocus);
    widget_->show();
    widget_->raise();
    // The context comes with the first show of a widget in a shown window.
    QElapsedTimer waited;
    waited.start();
    while (!widget_->isValid() && waited.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::connect(widget_, &QOpenGLWidget::frameSwapped, &presented_, &QEventLoop::quit);
    guard_.setSingleShot(true);
    QObject::connect(&guard_, &QTimer::timeout, &presented_, &QEventLoop::quit);
  }
  ~WidgetSurface() override { delete widget_; }

  bool MakeCurrent() override {
    if (!widget_ || !widget_->isValid()) return false;
    widget_->makeCurrent();
    return QOpenGLContext::currentContext() == widget_->context();
  }
  QSize PixelSize() const override { return widget_->size() * widget_->devicePixelRatio(); }
  void Present(QOpenGLFramebufferObject& frame) override {
    widget_->frame = &frame;
    widget_->update();
    // Until the window has shown the frame: one frame per display refresh. A screen that is
    // not shown at all does not hold the viewer up for longer than the guard.
    guard_.start(100);
    presented_.exec();
    guard_.stop();
  }
  void FrameReleased(QImage last) override {
    if (widget_) widget_->frame = nullptr;
    GlSurface::FrameReleased(std::move(last));
  }

 private:
  QPointer<ViewerWidget> widget_;
  QEventLoop presented_;
  QTimer guard_;
};

// While the viewer runs, every key press and mouse press of the program is the viewer's, and
// no other input reaches any widget; a box the viewer opens gets its own input.
class DesktopViewerHost : public QObject, public ViewerHost {
 public:
  explicit DesktopViewerHost(QWidget* screen) : screen_(screen), modalAtStart_(QApplication::activeModalWidget()) {
    qApp->installEventFilter(this);
  }
  ~DesktopViewerHost() override { qApp->removeEventFilter(this); }

  std::unique_ptr<RenderFactory> CreateFactory() override {
    if (!screen_ || !OpenGLAvailable()) return nullptr;
    surface_ = std::make_shared<WidgetSurface>(screen_);
    return CreateGlFactory(surface_);
  }
  bool TakeMessage(ViewerMessage* message) override {
    if (queue_.empty()) QCoreApplication::processEvents();
    if (queue_.empty()) return false;
    *message = queue_.front();
    queue_.pop_front();
    return true;
  }
  void WaitMessage() override {
    if (queue_.empty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  std::vector<std::string> ResourceDirectories() const override { return ViewerResourceFolders(); }
  QImage LastFrame() const { return surface_ ? surface_->lastFrame : QImage(); }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (!IsInput(event->type())) return false;
    if (QWidget* box = BoxOfTheViewer()) return !Inside(target, box);
    switch (event->type()) {
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (const int code = VirtualKeyFromQt(*key))
          queue_.push_back({ViewerMessage::KeyDown, code, bool(key->modifiers() & Qt::ShiftModifier),
                            bool(key->modifiers() & Qt::ControlModifier)});
        return true;
      }
      case QEvent::ShortcutOverride:
        event->accept();  // the key is the viewer's: no shortcut of the window fires
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton) queue_.push_back({ViewerMessage::ButtonDown});
        return true;
      }
      case QEvent::Close:
        // Closing the window ends the viewer first; the window then decides on the close.
        queue_.push_back({ViewerMessage::ButtonDown});
        return false;
      default:
        return true;
    }
  }

 private:
  static bool IsInput(QEvent::Type type) {
    switch (type) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::HoverEnter:
      case QEvent::HoverMove:
      case QEvent::HoverLeave:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseMove:
      case QEvent::Close:
        return true;
      default:
        return false;
    }
  }
  // A modal box that opened while the viewer runs (the key help).
  QWidget* BoxOfTheViewer() const {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != modalAtStart_ ? modal : nullptr;
  }
  static bool Inside(QObject* target, QWidget* box) {
    if (target->isWidgetType()) return static_cast<QWidget*>(target)->window() == box;
    if (target->isWindowType()) return target == box->windowHandle();
    return false;
  }

  QPointer<QWidget> screen_;
  QPointer<QWidget> modalAtStart_;
  std::shared_ptr<WidgetSurface> surface_;
  std::deque<ViewerMessage> queue_;
};

}  // namespace

std::vector<std::string>& ViewerResourceFolders() {
  static std::vector<std::string> folders = {(QCoreApplication::applicationDirPath() + "/res").toStdString()};
  return folders;
}

QImage RunDesktopViewer(Workspace& ws, QWidget* screen) {
  DesktopViewerHost host(screen);
  const HRESULT hr = Run3DViewer(ws, host);
  return SUCCEEDED(hr) ? host.LastFrame() : QImage();
}
