// The window's events: closing, resizing, drops, the pointer read-out and the right-click menus.
#include <QtCore/QDateTime>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QMenu>

#include "desktop/display_widgets.h"
#include "desktop/shell.h"
#include "desktop/tracking_dlg.h"
#include "detect/amend.h"
#include "detect/detect.h"
#include "runs/runs.h"
#include "workspace/commands.h"

void CTrackingDlg::closeEvent(QCloseEvent* event) {
  if (commandDepth_ > 0) {
    // A command is running (a pass, a box of it): it runs out first, then the window closes.
    closeRequested_ = true;
    event->ignore();
    return;
  }
  if (!ConfirmQuit()) {
    // The user keeps the window: a close that waited for a command is over too.
    closeRequested_ = false;
    event->ignore();
    return;
  }
  if (help_) help_->close();
  TearDown();
  event->accept();
}

void CTrackingDlg::reject() { close(); }

void CTrackingDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  status_->Recreate(frameGeometry().width());
  PaintWindow();
}

void CTrackingDlg::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CTrackingDlg::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  event->acceptProposedAction();
  // The first file dropped; the run starts once the drop is over, so that the program the file
  // came from is not kept waiting.
  const QString path = urls.front().isLocalFile() ? urls.front().toLocalFile() : urls.front().toString();
  QTimer::singleShot(0, this, [this, path] { OpenAsDropped(path.toStdString()); });
}

void CTrackingDlg::OpenAsDropped(const std::string& path) {
  if (commandDepth_ > 0 || tornDown_) return;
  AsCommand([&] {
    runStartedMs_ = QDateTime::currentMSecsSinceEpoch();
    runEndedMs_ = 0;
    ws_.UpdateData(true);
    // A drop on the "&Finished" caption finishes the amending as before.
    if (ws_.m_strAutomaticCaption != "&Automatic") return NoteRun(DropFile(ws_, path));
    if (!MayOpenOver(path)) return;
    AnalyzeInWindow(path);
  });
}

bool CTrackingDlg::eventFilter(QObject* watched, QEvent* event) {
  // The screen grew or shrank with the window: the frame is drawn again at the new size.
  if (watched == videoScreen_ && event->type() == QEvent::Resize && !tornDown_) ShowVideoFrame(ws_);
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    const QPoint windowPoint = widget->mapTo(this, mouse->position().toPoint());
    if (event->type() == QEvent::MouseMove) {
      PointerMoved(windowPoint, mouse->globalPosition().toPoint());
      // Taken here, so that it does not travel on to the parents and count again.
      return true;
    }
    if (mouse->button() == Qt::RightButton) {
      RightButtonDown(windowPoint, mouse->globalPosition().toPoint());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

int CTrackingDlg::MapPoint(QPoint windowPoint, ImagePoint* image) const {
  auto rectOf = [this](const QWidget* w) {
    const QPoint topLeft = w->mapTo(this, QPoint(0, 0));
    return ClientRect{topLeft.x(), topLeft.y(), topLeft.x() + w->width(), topLeft.y() + w->height()};
  };
  return MapPointToImage(rectOf(videoScreen_), rectOf(picture_), windowPoint.x(), windowPoint.y(), ws_.m_nWidth,
                         ws_.m_nHeight, image);
}

void CTrackingDlg::PointerMoved(QPoint windowPoint, QPoint globalPoint) {
  ImagePoint image;
  const int area = MapPoint(windowPoint, &image);
  if (area == kAreaNone) return;
  // The colour the user sees there: the painted video or picture, else what the screen shows.
  PictureWidget* shown = area == kAreaVideo ? videoScreen_ : picture_;
  std::optional<ScreenColour> colour = shown->ColourAt(shown->mapFrom(this, windowPoint));
  if (!colour) {
    if (QScreen* screen = QGuiApplication::screenAt(globalPoint)) {
      const QPoint onScreen = globalPoint - screen->geometry().topLeft();
      const QImage pixel = screen->grabWindow(0, onScreen.x(), onScreen.y(), 1, 1).toImage();
      if (pixel.width() == 1 && pixel.height() == 1) {
        const QRgb rgb = pixel.pixel(0, 0);
        colour = ScreenColour{qRed(rgb), qGreen(rgb), qBlue(rgb)};
      }
    }
  }
  ShowPointerReadout(ws_, area, image, colour);
}

void CTrackingDlg::RightButtonDown(QPoint windowPoint, QPoint globalPoint) {
  if (commandDepth_ > 0) return;
  ImagePoint image = ws_.m_ptClick;
  const int area = MapPoint(windowPoint, &image);
  const std::vector<MenuItem> items = RightButtonMenu(ws_, area, image);
  if (items.empty()) return;
  QMenu menu(this);
  menu.setObjectName("popup");
  for (const MenuItem& item : items) {
    if (item.id == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* entry = menu.addAction(QString::fromStdString(item.text));
    entry->setObjectName(QString::number(item.id));
    entry->setData(item.id);
    entry->setEnabled(item.enabled);
  }
  QAction* chosen = menu.exec(globalPoint);
  if (!chosen) return;
  const int id = chosen->data().toInt();
  AsCommand([&] { MenuCommand(ws_, id); });
}
