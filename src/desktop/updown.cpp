/*
 * Arrow clicks and the Up/Down keys both end in Step, which reads the number back from the edit's
 * text each time; no position is kept here, so whatever the user typed last is the starting point.
 */
#include "desktop/updown.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <cstdint>

#include "config/baseball_page.h"

UpDown::UpDown(QLineEdit* buddy, int low, int high, QWidget* parent)
    : QWidget(parent), buddy_(buddy), low_(low), high_(high) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int delta : {+1, -1}) {
    auto* arrow = new QToolButton(this);
    arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
    arrow->setAutoRepeat(true);
    // Like the platform's up-down control, the arrows are no tab stop: the edit is.
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setFixedSize(16, 11);
    arrow->setObjectName(delta > 0 ? "up" : "down");
    connect(arrow, &QToolButton::clicked, this, [this, delta] { Step(delta); });
    layout->addWidget(arrow);
  }
  // Key presses go to the focused edit, so they are caught on their way to it.
  buddy_->installEventFilter(this);
}

// low must not exceed high, or std::clamp in SpinStep has no defined result. The text stays as it
// is until the next step.
void UpDown::SetRange(int low, int high) {
  low_ = low;
  high_ = high;
}

int SpinStep(std::string_view text, int low, int high, int steps) {
  int typed = low;
  if (!ParseDialogInteger(text, &typed)) typed = low;
  // A number outside the range (typed by the user) steps from the nearest end of it.
  const int64_t position = std::clamp(typed, low, high);
  // Added in 64 bits, so that the sum cannot overflow before it is clamped. With a range of 0 to
  // 10, a typed 50 counts as 10 and one step down gives 9.
  return int(std::clamp<int64_t>(position + steps, low, high));
}

void UpDown::Step(int delta) {
  buddy_->setText(QString::number(SpinStep(buddy_->text().toStdString(), low_, high_, delta)));
  emit Moved();
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == buddy_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? +1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
