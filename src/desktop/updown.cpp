#include "desktop/updown.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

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
  buddy_->installEventFilter(this);
}

void UpDown::SetRange(int low, int high) {
  low_ = low;
  high_ = high;
}

void UpDown::Step(int delta) {
  bool ok = false;
  const int typed = buddy_->text().trimmed().toInt(&ok);
  // A number outside the range (typed by the user) steps from the nearest end of it.
  const int position = ok ? std::clamp(typed, low_, high_) : low_;
  const int next = std::clamp(position + delta, low_, high_);
  buddy_->setText(QString::number(next));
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
