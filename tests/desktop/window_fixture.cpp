/*
 * Drives the real window with simulated mouse and key events and answers the dialogs that come up
 * meanwhile. A modal dialog runs its own event loop inside the call that opened it, so Click may
 * not return until the dialog closes. Answers are therefore set up before the click, and timers,
 * which go on firing in that inner loop, deliver them. WhenModal serves one dialog, while
 * ModalScript keeps a queue for several in a row.
 */
#include "desktop/window_fixture.h"

#include <QtCore/QTimer>
#include <cstdio>
#include <cstdlib>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtOpenGLWidgets/QOpenGLWidget>

#include "trace/sample_truth.h"

// Relies on the name field of Qt's own file dialog, found by its object name.
void TypeFileName(QFileDialog* dialog, const QString& path) {
  // As the user types it into the name field and presses Enter.
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setText(path);
  QTest::keyClick(name, Qt::Key_Return);
  if (std::getenv("MODAL_DEBUG")) fprintf(stderr, "typed %s visible %d sel %s\n", qPrintable(path), dialog->isVisible(), qPrintable(dialog->selectedFiles().join(",")));
}

void WindowTest::SetUp() {
  window_ = std::make_unique<CTrackingDlg>();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  window_->activateWindow();
  QApplication::setActiveWindow(window_.get());
  viewerEnder_ = std::make_unique<QTimer>();
  // Ends a viewer that a test leaves running. Ticks are counted only while a valid viewer is up:
  // with viewerTicks at 5, Esc goes out on the fifth tick in a row, and a tick without a viewer
  // starts the count again.
  QObject::connect(viewerEnder_.get(), &QTimer::timeout, [this] {
    auto* viewer = window_ ? window_->findChild<QOpenGLWidget*>() : nullptr;
    if (!endViewers || !viewer || !viewer->isValid()) {
      viewerRan_ = 0;
      return;
    }
    if (++viewerRan_ < viewerTicks) return;
    viewerRan_ = 0;
    ++viewersEnded;
    QTest::keyClick(window_.get(), Qt::Key_Escape);
  });
  viewerEnder_->start(100);
}

void WindowTest::TearDown() {
  // The timer goes first, as its callback uses the window.
  viewerEnder_.reset();
  window_.reset();
}

void WindowTest::Click(int id) {
  QWidget* widget = window_->Control(id);
  ASSERT_NE(widget, nullptr) << id;
  QTest::mouseClick(widget, Qt::LeftButton);
}

void WindowTest::TypeInto(int id, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(window_->Control(id));
  ASSERT_NE(edit, nullptr) << id;
  edit->setFocus();
  edit->selectAll();
  // Deleting the selection first leaves the field empty when text is empty, since keyClicks then
  // types nothing.
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

std::string WindowTest::SampleClip() {
  const std::string path = dir.File("sample.avi");
  std::string error;
  // ASSERT needs a void function, so a failed write is recorded here and the path is still
  // returned.
  EXPECT_TRUE(WriteSampleClip(path, SampleOptions{}, &error)) << error;
  return path;
}

void Once(std::function<bool()> ready, std::function<void()> action) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, ready, action] {
    if (!ready()) return;
    // Stopped before the action runs: an action that opens a dialog spins the event loop, where a
    // live timer would run it again.
    poll->stop();
    poll->deleteLater();
    action();
  });
  poll->start(10);
}

void WhenModal(std::function<void(QWidget*)> answer) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    answer(modal);
  });
  poll->start();
}

void AnswerBox(QMessageBox::StandardButton button, Answered* seen) {
  WhenModal([button, seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return;
    // Read before the click, which closes the box.
    if (seen) *seen = {box->text(), box->windowTitle(), int(box->icon())};
    if (QAbstractButton* b = box->button(button)) b->click();
  });
}

void AnswerFileDialog(const QString& path, QString* title) {
  WhenModal([path, title](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    if (title) *title = dialog->windowTitle();
    // An empty path stands for Cancel.
    if (path.isEmpty()) {
      dialog->reject();
      return;
    }
    TypeFileName(dialog, path);
  });
}

// Tests the condition before the clock, so one that comes true during the last wait still counts.
// Events are handled between the tests.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QTest::qWait(10);
  }
  return true;
}

ModalScript::ModalScript() : timer_(new QTimer) {
  timer_->setInterval(20);
  QObject::connect(timer_, &QTimer::timeout, [this] { Poll(); });
  timer_->start();
}

// The timer's callback holds this, so polling must end with the script.
ModalScript::~ModalScript() { delete timer_; }

ModalScript& ModalScript::Then(std::function<void(QWidget*)> answer) {
  answers_.push_back(std::move(answer));
  return *this;
}

ModalScript& ModalScript::Box(QMessageBox::StandardButton button) {
  return Then([this, button](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "expected a box, got " << modal->metaObject()->className() << " "
                            << modal->windowTitle().toStdString();
    if (QAbstractButton* b = box->button(button)) b->click();
  });
}

ModalScript& ModalScript::File(const QString& path) {
  return Then([path](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << "expected a file dialog";
    if (path.isEmpty()) {
      dialog->reject();
    } else {
      TypeFileName(dialog, path);
    }
  });
}

void ModalScript::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  // A dialog still open on the next tick is the one already answered and must not use up a second
  // answer.
  if (!modal || !modal->isVisible() || modal == last_.data() || answers_.empty()) return;
  last_ = modal;
  if (std::getenv("MODAL_DEBUG")) fprintf(stderr, "modal %s %s\n", modal->metaObject()->className(), qPrintable(modal->windowTitle()));
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    shown << box->text();
  } else {
    shown << modal->windowTitle();
  }
  auto answer = answers_.front();
  // Taken off the queue before it runs, because an answer may open another dialog and Poll is then
  // entered again from within it.
  answers_.erase(answers_.begin());
  answer(modal);
}
