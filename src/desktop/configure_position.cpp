// The Position page: the picture with the three parts, the help text of the part pressed and
// the records as the workspace will receive them.
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSizePolicy>
#include <QtWidgets/QVBoxLayout>
#include <cstring>

#include "desktop/configure_pages.h"
#include "desktop/crlf_text.h"

namespace {

// There is no default case, so a compiler that checks enum switches can point out a cursor added
// later. Arrow leaves the switch and shares the final return.
Qt::CursorShape QtCursor(GripCursor cursor) {
  switch (cursor) {
    case GripCursor::SizeNWSE: return Qt::SizeFDiagCursor;
    case GripCursor::SizeNESW: return Qt::SizeBDiagCursor;
    case GripCursor::SizeNS: return Qt::SizeVerCursor;
    case GripCursor::SizeWE: return Qt::SizeHorCursor;
    case GripCursor::SizeAll: return Qt::SizeAllCursor;
    case GripCursor::Arrow: break;
  }
  return Qt::ArrowCursor;
}

// Rounds the event's fractional position to whole pixels, so 10.6 becomes 11. No scaling is
// needed, because the widget has the picture's size and draws it from its top-left corner.
PixelPoint ToPixel(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

// An etched frame around one widget, as the page's frames 1149 and 1153 are.
QFrame* EtchedFrame(QWidget* inside, QWidget* parent, int margin) {
  auto* frame = new QFrame(parent);
  frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(margin, margin, margin, margin);
  // The layout makes the widget a child of the frame, whatever parent it was created with, so the
  // frame now owns it.
  layout->addWidget(inside);
  return frame;
}

}  // namespace

PositionPicture::PositionPicture(PositionPage& page, QWidget* parent) : QWidget(parent), page_(page) {
  setObjectName("1149");
  setFixedSize(page.m_nPicWidth, page.m_nPicHeight);
  setMouseTracking(true);  // the cursor follows the grip under the pointer
}

void PositionPicture::paintEvent(QPaintEvent*) {
  // Composed anew for each paint, so a change to the page needs nothing more than a repaint to
  // show.
  page_.ComposePicture();
  const int w = page_.m_nPicWidth, h = page_.m_nPicHeight;
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = image.scanLine(y);
    // The composite's rows are packed at 4 bytes a pixel: with a width of 320, row 2 starts at
    // byte 2560. Copying into an image of its own lets the loop below set the fourth byte without
    // touching the page's picture.
    std::memcpy(row, page_.m_pComposite.data() + size_t(y) * size_t(w) * 4, size_t(w) * 4);
    for (int x = 0; x < w; ++x) row[4 * x + 3] = 0xff;  // the picture's fourth byte is 0; Qt wants opaque
  }
  QPainter(this).drawImage(0, 0, image);
}

void PositionPicture::ShowCursorAt(QPoint p) { setCursor(QtCursor(page_.CursorAt({p.x(), p.y()}))); }

void PositionPicture::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the base class and start no drag.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  page_.OnLButtonDown(ToPixel(event));
  emit pressed();
}

void PositionPicture::mouseMoveEvent(QMouseEvent* event) {
  // Comes before the button test so that the cursor also changes while the pointer only hovers.
  ShowCursorAt(event->position().toPoint());
  if (!(event->buttons() & Qt::LeftButton)) return;
  // Only a move that the page reports as having an effect repaints the picture and emits
  // dragged(), so a press or an idle move does not mark the sheet as modified.
  if (page_.OnMouseMove(ToPixel(event))) {
    repaint();  // the picture follows every step, as the drag is drawn
    emit dragged();
  }
}

void PositionPicture::mouseReleaseEvent(QMouseEvent* event) {
  // The drag ends before the cursor is looked up again, so the lookup sees the page without a drag
  // in progress.
  if (event->button() == Qt::LeftButton) page_.OnLButtonUp();
  ShowCursorAt(event->position().toPoint());
}

CProppageConfigurePosition::CProppageConfigurePosition(PositionPage& page, QWidget* parent)
    : QWidget(parent), page_(page) {
  picture_ = new PositionPicture(page, this);
  help_ = new QLabel(this);
  help_->setObjectName("1152");
  help_->setWordWrap(true);
  help_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  records_ = new QLabel(this);
  records_->setObjectName("positionRecords");
  records_->setWordWrap(true);
  records_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  records_->setToolTip("The three records as OK or Apply will write them: fractions of the frame, "
                       "heights measured from the bottom row");

  auto* text = new QWidget(this);
  auto* textLayout = new QVBoxLayout(text);
  textLayout->setContentsMargins(0, 0, 0, 0);
  textLayout->addWidget(help_);
  // The stretch keeps the help at the top of the frame and the records at the bottom.
  textLayout->addStretch(1);
  textLayout->addWidget(records_);
  QFrame* helpFrame = EtchedFrame(text, this, 8);
  helpFrame->setObjectName("1153");
  helpFrame->setMinimumWidth(200);
  // The texts wrap to the frame: they do not widen the sheet.
  help_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  records_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFrame* pictureFrame = EtchedFrame(picture_, this, 2);
  pictureFrame->setObjectName("1149frame");
  pictureFrame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(10);
  layout->addWidget(pictureFrame, 0, Qt::AlignTop);
  layout->addWidget(helpFrame, 1);

  // A press may change which help is shown but not the records' values, so it refreshes the texts
  // without reporting a modification; a drag does both.
  connect(picture_, &PositionPicture::pressed, this, [this] { ShowTexts(); });
  connect(picture_, &PositionPicture::dragged, this, [this] {
    ShowTexts();
    emit modified();
  });
  ShowTexts();
}

// Does not emit modified(): the caller that changed the page marks the sheet itself, as the fit to
// the clip does.
void CProppageConfigurePosition::Reload() {
  ShowTexts();
  picture_->update();
}

// The records are formatted from the page's current state at each call, so it has to run after the
// page has changed. Both labels must exist by then, which is why the constructor calls it last.
void CProppageConfigurePosition::ShowTexts() {
  help_->setText(FromCrLf(page_.m_strHelp));
  records_->setText(FromCrLf(PositionRecordsText(page_)));
}
