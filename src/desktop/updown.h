// An up-down control beside an edit (its buddy): the arrows and the Up/Down keys move the
// number in the edit within the control's range, which bounds only what they produce.
#pragma once

#include <QtWidgets/QWidget>

#include <string_view>

class QLineEdit;

// Where the arrows of a spin control go from the text in its edit: the integer there brought
// into [low, high] (low when it holds none), moved by steps, and kept within the range.
int SpinStep(std::string_view text, int low, int high, int steps);

class UpDown : public QWidget {
  Q_OBJECT
 public:
  UpDown(QLineEdit* buddy, int low, int high, QWidget* parent);
  void SetRange(int low, int high);
  int Low() const { return low_; }
  int High() const { return high_; }
  // One step up (+1) or down (-1) from the number in the buddy, as a click on an arrow.
  void Step(int delta);

 signals:
  // A new position was written into the buddy.
  void Moved();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* buddy_;
  int low_;
  int high_;
};
