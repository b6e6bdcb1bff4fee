// The configuration sheet's widgets: the dialog with its two pages over the engine's
// ConfigureSheet. Object names are the controls' ids, so tests and the window find them:
// buttons "1" (OK), "12321" (Apply), "2" (Cancel), "FitToClip"; the picture "1149", its help text "1152";
// the edits "1007", "1008", "1009", the preview "1143" and the Baseball help text "1138".
#pragma once

#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <array>
#include <string>

#include "config/sheet.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
struct Workspace;

// An edit with up and down arrows: the arrows keep to their range, typed text is taken as it
// stands (the page repairs values below 1 when it paints).
class ConfigureSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
 public:
  ConfigureSpinEdit(SpinRange range, bool digitsOnly, QWidget* parent);
  std::string Text() const;
  void SetText(const std::string& text);  // only when it differs, so no change is reported twice
  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

 signals:
  void edited();

 protected:
  StepEnabled stepEnabled() const override;

 private:
  SpinRange range_;
  bool digitsOnly_;
};

// The Position page's picture (control 1149): the composite at its fixed size; it takes the
// mouse and hands it to the page.
class PositionPicture : public QWidget {
  Q_OBJECT
 public:
  PositionPicture(PositionPage& page, QWidget* parent);

 signals:
  void pressed();
  void dragged();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void ShowCursorAt(QPoint p);
  PositionPage& page_;
};

class CProppageConfigurePosition : public QWidget {
  Q_OBJECT
 public:
  CProppageConfigurePosition(PositionPage& page, QWidget* parent);
  void Reload();  // the page's copies changed outside it: the picture and the texts again

 signals:
  void modified();

 private:
  void ShowTexts();
  PositionPage& page_;
  PositionPicture* picture_;
  QLabel* help_;
  QLabel* records_;
};

// The Baseball page's preview frame (control 1143); painting it runs the page's repair first.
class BallPreviewFrame : public QFrame {
  Q_OBJECT
 public:
  explicit BallPreviewFrame(QWidget* parent);

 signals:
  void painting();  // before the preview is drawn: the page repairs its values

 public:
  int windowSize = 0, widthHeightPercent = 0, ballPercent = 0;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class CProppageConfigureBaseball : public QWidget {
  Q_OBJECT
 public:
  CProppageConfigureBaseball(BaseballPage& page, QWidget* parent);
  std::array<std::string, 3> Texts() const;
  ConfigureSpinEdit* Edit(int index) const { return edits_[size_t(index)]; }
  void Reload();  // the page's members changed outside it: the edits and the preview again

 signals:
  void modified();

 private:
  void OnEditChanged();
  void RepairForPaint();
  void ShowMembers();
  BaseballPage& page_;
  std::array<ConfigureSpinEdit*, 3> edits_{};
  QCheckBox* stabilize_;
  BallPreviewFrame* preview_;
};

class CPropertySheetConfigure : public QDialog {
  Q_OBJECT
 public:
  CPropertySheetConfigure(Workspace& ws, QWidget* parent);

  void accept() override;  // OK
  void reject() override;  // Cancel, Esc and the close box

 private:
  void OnApplyNow();
  void OnFitToClip();
  void SetModified();
  void CopyToWorkspace();

  Workspace& ws_;
  ConfigureSheet sheet_;
  QTabWidget* tabs_;
  CProppageConfigurePosition* position_;
  CProppageConfigureBaseball* baseball_;
  QPushButton* ok_;
  QPushButton* apply_;
  QPushButton* cancel_;
  QPushButton* fit_;
};
