// The Baseball page: three edits with arrows, the help text and the preview of the window and
// the ball, repainted on every change.
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

#include "desktop/configure_pages.h"
#include "desktop/crlf_text.h"
#include "desktop/updown.h"


ConfigureSpinEdit::ConfigureSpinEdit(SpinRange range, bool digitsOnly, QWidget* parent)
    : QAbstractSpinBox(parent), range_(range), digitsOnly_(digitsOnly) {
  lineEdit()->setMaxLength(kBaseballEditLength);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setWrapping(false);
  // textChanged fires for SetText and the arrows as well as for typing, so each of these ways of
  // changing the text reaches the page through edited().
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit edited(); });
}

std::string ConfigureSpinEdit::Text() const { return lineEdit()->text().toStdString(); }

void ConfigureSpinEdit::SetText(const std::string& text) {
  const QString value = QString::fromStdString(text);
  // Setting an equal text would still move the cursor to its end. A repair writes all three edits
  // back, and this keeps the cursor in those that were already right.
  if (lineEdit()->text() != value) lineEdit()->setText(value);
}

void ConfigureSpinEdit::stepBy(int steps) {
  // The arrows start from what the edit shows, brought into their range.
  SetText(std::to_string(SpinStep(Text(), range_.low, range_.high, steps)));
  lineEdit()->selectAll();
}

// Text that does not parse leaves both arrows on, because a step always writes a number back. A
// value above the range has only the down arrow, one below it only the up arrow.
QAbstractSpinBox::StepEnabled ConfigureSpinEdit::stepEnabled() const {
  int value = 0;
  if (!ParseDialogInteger(Text(), &value)) return StepUpEnabled | StepDownEnabled;
  StepEnabled enabled = StepNone;
  if (value < range_.high) enabled |= StepUpEnabled;
  if (value > range_.low) enabled |= StepDownEnabled;
  return enabled;
}

// Invalid makes the edit refuse the keystroke, so "-5" cannot be typed where only digits are
// allowed. isDigit() also accepts the digits of other scripts, and the comparison with '9' keeps
// those out. Empty text passes, so the user can clear the edit before typing a new number.
QValidator::State ConfigureSpinEdit::validate(QString& input, int&) const {
  if (!digitsOnly_) return QValidator::Acceptable;
  for (QChar c : input)
    if (!c.isDigit() || c.unicode() > '9') return QValidator::Invalid;
  return QValidator::Acceptable;
}

BallPreviewFrame::BallPreviewFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("1143");
  setFrameStyle(QFrame::Box | QFrame::Sunken);
  setFixedSize(kPreviewWidth, kPreviewHeight);
}

void BallPreviewFrame::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  // The page's slot runs during this call and fills the three public values, so the signal has to
  // come before the drawing that reads them.
  emit painting();
  PreviewCanvas canvas({0, 0, width(), height()});
  DrawBallPreview(canvas, windowSize, widthHeightPercent, ballPercent);
  // The image only points at the canvas's pixels, at 4 bytes each, so the canvas must live until
  // the drawing below is done.
  const QImage image(canvas.pixels.data(), canvas.Width(), canvas.Height(), canvas.Width() * 4,
                     QImage::Format_ARGB32);
  QPainter(this).drawImage(0, 0, image);
}

CProppageConfigureBaseball::CProppageConfigureBaseball(BaseballPage& page, QWidget* parent)
    : QWidget(parent), page_(page) {
  static const char* const labels[3] = {"Search Window Size (pixel):", "Width to Height Ratio (%):",
                                        "Baseball to Search Window Ratio (%):"};
  static const char* const ids[3] = {"1007", "1008", "1009"};
  static const char* const labelIds[3] = {"1140", "1141", "1142"};

  preview_ = new BallPreviewFrame(this);
  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(12);
  fields->setVerticalSpacing(8);
  for (int i = 0; i < 3; ++i) {
    // Edit 1008 takes any characters, the other two digits only.
    edits_[size_t(i)] = new ConfigureSpinEdit(kBaseballRanges[i], i != 1, this);
    edits_[size_t(i)]->setObjectName(ids[i]);
    edits_[size_t(i)]->setFixedWidth(80);
    auto* label = new QLabel(labels[i], this);
    label->setObjectName(labelIds[i]);
    label->setBuddy(edits_[size_t(i)]);
    fields->addWidget(label, i, 0);
    fields->addWidget(edits_[size_t(i)], i, 1);
  }
  // Whether the camera's shake is measured and taken out before two frames are compared.
  stabilize_ = new QCheckBox("&Stabilize a hand-held camera", this);
  stabilize_->setObjectName("Stabilize");
  // Set before toggled is connected further down, so showing the stored state does not count as a
  // change.
  stabilize_->setChecked(page.m_bStabilize);
  fields->addWidget(stabilize_, 3, 0, 1, 2);
  fields->setRowStretch(4, 1);

  auto* help = new QLabel(FromCrLf(page.m_strHelp), this);
  help->setObjectName("1138");
  help->setWordWrap(true);
  help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* helpFrame = new QFrame(this);
  helpFrame->setObjectName("1139");
  helpFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
  helpFrame->setFixedWidth(200);
  // The ignored width lets the text wrap inside the 200 pixel frame instead of asking for the
  // width of its longest line.
  help->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* helpLayout = new QVBoxLayout(helpFrame);
  helpLayout->setContentsMargins(8, 8, 8, 8);
  helpLayout->addWidget(help);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setHorizontalSpacing(20);
  layout->addWidget(preview_, 0, 0, Qt::AlignTop);
  layout->addLayout(fields, 0, 1);
  layout->addWidget(helpFrame, 0, 3);
  // Column 2 holds nothing and takes the spare width, which keeps the help frame at the right
  // edge.
  layout->setColumnStretch(2, 1);

  // The sheet connects to modified() after this constructor has returned, so a change reported
  // while it runs is not heard there; the sheet marks itself modified at the end of its own
  // constructor.
  for (ConfigureSpinEdit* edit : edits_) connect(edit, &ConfigureSpinEdit::edited, this, [this] { OnEditChanged(); });
  connect(stabilize_, &QCheckBox::toggled, this, [this](bool on) {
    page_.m_bStabilize = on;
    emit modified();
  });
  connect(preview_, &BallPreviewFrame::painting, this, [this] { RepairForPaint(); });
  // The loaded values into the edits; with the page loaded, this already counts as a change.
  ShowMembers();
}

std::array<std::string, 3> CProppageConfigureBaseball::Texts() const {
  return {edits_[0]->Text(), edits_[1]->Text(), edits_[2]->Text()};
}

// Edits whose text is already right report no change, so the repaint is requested here in any
// case; the paint then fetches the page's values for the preview.
void CProppageConfigureBaseball::Reload() {
  ShowMembers();
  preview_->update();
}

void CProppageConfigureBaseball::ShowMembers() {
  // The copy has to be taken before the loop. Each SetText that changes an edit runs
  // OnEditChanged, which saves all three edits, including those not yet updated. With edits at 30,
  // 90, 60 and members at 40, 100, 50, the first step saves 40, 90, 60; the copy still supplies
  // 100 and 50 for the next two.
  const std::array<std::string, 3> texts = page_.Texts();
  for (int i = 0; i < 3; ++i) edits_[size_t(i)]->SetText(texts[size_t(i)]);
}

void CProppageConfigureBaseball::OnEditChanged() {
  if (!page_.m_bLoaded) return;
  // While the user types, text that is not a whole number keeps the value silently; OK and
  // Apply report it.
  page_.SaveTexts(Texts());
  preview_->update();
  emit modified();
}

// Runs inside the preview's paint. A repair that changes an edit comes back through OnEditChanged,
// which reports a modification and asks for another paint; update() only queues it, so painting
// does not recurse. The preview's values are copied last so that it draws the repaired ones.
void CProppageConfigureBaseball::RepairForPaint() {
  const std::array<std::string, 3> texts = Texts();
  page_.SaveTexts(texts);
  if (page_.Repair(texts)) ShowMembers();
  preview_->windowSize = page_.m_nWindowSize;
  preview_->widthHeightPercent = page_.m_nWidthHeightPercent;
  preview_->ballPercent = page_.m_nBallPercent;
}
