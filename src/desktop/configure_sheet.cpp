// The sheet "Zelvaro Configure Menu": the Position and Baseball pages over copies of the
// workspace's values, OK, Apply and Cancel.
#include "desktop/configure_sheet.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

#include "desktop/configure_pages.h"
#include "workspace/workspace.h"

CPropertySheetConfigure::CPropertySheetConfigure(Workspace& ws, QWidget* parent) : QDialog(parent), ws_(ws) {
  setObjectName("ConfigureSheet");
  setWindowTitle("Zelvaro Configure Menu");
  setModal(true);
  // Both pages are made and loaded before the sheet shows (the Position page runs "Get Image"
  // when a video is open); the Position page is the one shown.
  sheet_.Initialize(ws);
  tabs_ = new QTabWidget(this);
  position_ = new CProppageConfigurePosition(sheet_.position, tabs_);
  baseball_ = new CProppageConfigureBaseball(sheet_.baseball, tabs_);
  tabs_->addTab(position_, "&Position");
  tabs_->addTab(baseball_, "&Baseball");
  tabs_->setCurrentIndex(0);

  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("1");
  apply_ = new QPushButton("Apply", this);
  apply_->setObjectName("12321");
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("2");
  // The fit needs a clip to look at.
  fit_ = new QPushButton("&Fit to Clip", this);
  fit_->setObjectName("FitToClip");
  fit_->setEnabled(ws.m_bVideoOpen);
  fit_->setAutoDefault(false);
  ok_->setDefault(true);
  // One width for the three, the widest one's.
  const int width = std::max({ok_->sizeHint().width(), apply_->sizeHint().width(), cancel_->sizeHint().width(), 80});
  for (QPushButton* b : {ok_, apply_, cancel_}) b->setFixedWidth(width);
  // From the left OK, Apply, Cancel, 5 pixels apart, Cancel's right edge 20 pixels from the
  // sheet's right edge.
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 20 - 10, 0);  // the sheet's own margin is 10
  buttons->setSpacing(5);
  buttons->addWidget(fit_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(apply_);
  buttons->addWidget(cancel_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(10);
  layout->addWidget(tabs_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(ok_, &QPushButton::clicked, this, &CPropertySheetConfigure::accept);
  connect(apply_, &QPushButton::clicked, this, &CPropertySheetConfigure::OnApplyNow);
  connect(cancel_, &QPushButton::clicked, this, &CPropertySheetConfigure::reject);
  connect(fit_, &QPushButton::clicked, this, &CPropertySheetConfigure::OnFitToClip);
  connect(position_, &CProppageConfigurePosition::modified, this, &CPropertySheetConfigure::SetModified);
  connect(baseball_, &CProppageConfigureBaseball::modified, this, &CPropertySheetConfigure::SetModified);
  // Loading the Baseball page's values counts as a change.
  SetModified();
}

void CPropertySheetConfigure::SetModified() {
  sheet_.Modified();
  apply_->setEnabled(true);
}

void CPropertySheetConfigure::CopyToWorkspace() {
  const int active = tabs_->currentIndex();
  const int failed = sheet_.CopyToWorkspace(ws_, baseball_->Texts());
  tabs_->setCurrentIndex(active);
  if (failed >= 0 && !isHidden()) {
    // As the integer exchange does: the edit that failed gets the focus.
    tabs_->setCurrentWidget(baseball_);
    baseball_->Edit(failed)->setFocus();
  }
}

void CPropertySheetConfigure::accept() {
  CopyToWorkspace();
  QDialog::accept();
}

void CPropertySheetConfigure::OnApplyNow() {
  CopyToWorkspace();
  sheet_.m_bApplyEnabled = false;
  if (apply_->hasFocus()) ok_->setFocus();  // the focus would otherwise drop out of the sheet
  apply_->setEnabled(false);
}

void CPropertySheetConfigure::OnFitToClip() {
  std::string summary;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool found = sheet_.FitToClip(ws_, &summary);
  QApplication::restoreOverrideCursor();
  if (!found) {
    ws_.Message("Fit to Clip: " + summary, BoxIcon::Warning);
    return;
  }
  // The Position page shows what the fit placed, and says what it did where the help stands.
  sheet_.position.m_strHelp = "Fitted to the clip: " + summary;
  position_->Reload();
  baseball_->Reload();
  tabs_->setCurrentWidget(position_);
  SetModified();
}

void CPropertySheetConfigure::reject() {
  if (sheet_.Cancel(ws_)) QDialog::reject();
}

void RunConfigureSheet(Workspace& ws, QWidget* parent) {
  CPropertySheetConfigure sheet(ws, parent);
  sheet.exec();
}
