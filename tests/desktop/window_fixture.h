// The real window on the test display, and what a user does with it: click controls found by
// id, type, press keys, answer boxes and file dialogs when they appear.
#pragma once

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QMessageBox>
#include <functional>
#include <memory>
#include <string>

#include "desktop/tracking_dlg.h"
#include "support/fixtures.h"

class QFileDialog;
class QWidget;

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join(" | ").toStdString() << '}'; }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CTrackingDlg& window() { return *window_; }
  Workspace& ws() { return window_->workspace(); }
  template <class T>
  T* control(int id) {
    return qobject_cast<T*>(window_->Control(id));
  }
  void Click(int id);
  void TypeInto(int id, const QString& text);
  // The path of the built-in sample clip, written once per test.
  std::string SampleClip();

  std::unique_ptr<CTrackingDlg> window_;
  TempDir dir;
  // A run that completes with rows in "3D Coordinate" ends in the 3D viewer, which runs until
  // Esc: the fixture presses Esc whenever the viewer runs, unless a test turns this off.
  bool endViewers = true;
  int viewerTicks = 1;  // of 100 ms that a viewer runs before Esc ends it
  int viewersEnded = 0;

 private:
  std::unique_ptr<QTimer> viewerEnder_;
  int viewerRan_ = 0;
};

// What a modal dialog showed and how it was answered.
struct Answered {
  QString text;
  QString title;
  int icon = 0;
};

// The user's answers to the boxes and dialogs that open one after another, in order: each
// answer gets the next modal widget that opens and closes it. What was shown is recorded.
class ModalScript {
 public:
  ModalScript();
  ~ModalScript();
  ModalScript& Box(QMessageBox::StandardButton button);
  ModalScript& File(const QString& path);  // empty: cancel
  ModalScript& Then(std::function<void(QWidget*)> answer);
  bool Done() const { return answers_.empty(); }
  // Every box text and dialog title shown, in order.
  QStringList shown;

 private:
  void Poll();
  std::vector<std::function<void(QWidget*)>> answers_;
  QPointer<QWidget> last_;
  QTimer* timer_;
};

// Answers the next modal box or dialog that opens, as the user would, from inside its own
// event loop: `answer` gets the modal widget and closes it. Polls every 20 ms until one opens.
void WhenModal(std::function<void(QWidget*)> answer);
// Presses the box's button with this standard role (Yes, No, Ok, Cancel) and records the box.
void AnswerBox(QMessageBox::StandardButton button, Answered* seen = nullptr);
// Types path into the file dialog and accepts it; an empty path cancels it.
void AnswerFileDialog(const QString& path, QString* title = nullptr);
// Types path into the file dialog's name field and presses Enter.
void TypeFileName(QFileDialog* dialog, const QString& path);
// Calls action once, from the event loop, as soon as ready() holds.
void Once(std::function<bool()> ready, std::function<void()> action);
// Pumps events until done() or timeoutMs passed; false on the time-out.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000);
