/*
 * Paints a 32-bit picture pixel for pixel and keeps a child widget at a fixed aspect. A new
 * picture replaces the image and schedules a repaint; painting and the colour lookup both read
 * that one image. The holder lays its child out again on every resize, change of aspect or added
 * lower widget.
 */
#include "desktop/display_widgets.h"

#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background, so paintEvent must fill the whole exposed area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

void PictureWidget::SetPicture(std::vector<uint8_t> pixels, int width, int height) {
  // Widening to size_t before multiplying keeps a large picture from overflowing int; a short
  // buffer leaves a null image.
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height) * 4) {
    image_ = QImage();
    pixels_.clear();
  } else {
    pixels_ = std::move(pixels);
    // B, G, R, 0 in memory is a 32-bit 0x00RRGGBB pixel: painted without a conversion.
    image_ = QImage(pixels_.data(), width, height, width * 4, QImage::Format_RGB32);
  }
  update();
}

void PictureWidget::SetImage(const QImage& image) {
  pixels_.clear();
  image_ = image.convertToFormat(QImage::Format_RGB32);
  update();
}

std::optional<ScreenColour> PictureWidget::ColourAt(QPoint point) const {
  if (!image_.valid(point)) return std::nullopt;
  const QRgb pixel = image_.pixel(point);
  return ScreenColour{qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

void PictureWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.fillRect(area, palette().window());
  if (!image_.isNull()) painter.drawImage(area.topLeft(), image_, area);
}

AspectHolder::AspectHolder(QWidget* child, QSize minimum, QWidget* parent)
    : QWidget(parent), child_(child), minimum_(minimum), aspect_(minimum) {
  child_->setParent(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setMinimumSize(minimum);
  Place();
}

void AspectHolder::SetAspect(int width, int height) {
  if (width <= 0 || height <= 0 || QSize(width, height) == aspect_) return;
  aspect_ = QSize(width, height);
  Place();
}

QSize AspectHolder::sizeHint() const { return minimum_; }

void AspectHolder::resizeEvent(QResizeEvent*) { Place(); }

void AspectHolder::SetBelow(QWidget* below) {
  below_ = below;
  below_->setParent(this);
  setMinimumSize(minimum_ + QSize(0, below_->sizeHint().height()));
  Place();
}

// Centred horizontally, but against the top: at 800 x 320 with a 20-pixel lower widget and aspect
// 640 x 480, the child gets 400 x 300 at x = 200.
void AspectHolder::Place() {
  const int belowHeight = below_ ? below_->sizeHint().height() : 0;
  const QSize room = (size() - QSize(0, belowHeight)).expandedTo(QSize(1, 1));
  const QSize fitted = aspect_.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  child_->setGeometry((room.width() - fitted.width()) / 2, 0, fitted.width(), fitted.height());
  if (below_) below_->setGeometry(child_->x(), fitted.height(), fitted.width(), belowHeight);
}
