// The two controls that show pictures: the video screen (1003), where the renderer puts the
// frame on screen and the viewer draws, and the picture box (1140), which shows an image slot.
// Both paint the 32-bit picture they were given as it is (bytes B, G, R, 0, top-down).
#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "detect/detect.h"

class PictureWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PictureWidget(QWidget* parent);
  // The picture to paint from the top-left corner, width x height pixels.
  void SetPicture(std::vector<uint8_t> pixels, int width, int height);
  // A still image instead (the viewer's last frame).
  void SetImage(const QImage& image);
  const QImage& Image() const { return image_; }
  // The colour painted at a point of the widget; none where nothing of the picture is painted.
  std::optional<ScreenColour> ColourAt(QPoint point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<uint8_t> pixels_;  // the bytes image_ shows, when it wraps them
  QImage image_;
};

// The room a picture of a fixed aspect grows in: its child takes the largest rectangle of that
// aspect the room holds, centred, and never less than the minimum it was given.
class AspectHolder : public QWidget {
  Q_OBJECT
 public:
  AspectHolder(QWidget* child, QSize minimum, QWidget* parent);
  void SetAspect(int width, int height);
  // A widget kept right under the child, as wide as it (the video screen's timeline).
  void SetBelow(QWidget* below);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return minimum_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Place();
  QWidget* child_;
  QWidget* below_ = nullptr;
  QSize minimum_;
  QSize aspect_;
};
