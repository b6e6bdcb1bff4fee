// The window's controls, group by group, and the data exchange between them and the
// workspace's members.
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <charconv>

#include "config/baseball_page.h"
#include "desktop/control_ids.h"
#include "desktop/display_widgets.h"
#include "desktop/crlf_text.h"
#include "desktop/result_panel.h"
#include "desktop/shell.h"
#include "desktop/timeline.h"
#include "desktop/tracking_dlg.h"
#include "desktop/updown.h"
#include "detect/detect.h"
#include "workspace/commands.h"
#include "workspace/image.h"
#include "workspace/parameters.h"
#include "workspace/tables.h"

namespace {

// The workspace member each control exchanges, in the exchange's visiting order. The static
// controls and the up-down controls of that order bind control objects, which need no copy.
struct Binding {
  int id;
  int Workspace::*integer = nullptr;
  std::string Workspace::*text = nullptr;
  bool Workspace::*flag = nullptr;
};
const Binding kExchange[] = {
    {kIdScale, &Workspace::m_nScale},
    {kIdPrimary, nullptr, &Workspace::m_strPrimary},
    {kIdSEWidth, &Workspace::m_nSEWidth},
    {kIdSEHeight, &Workspace::m_nSEHeight},
    {kIdFilterSource, nullptr, &Workspace::m_strFilterSource},
    {kIdSecondary, nullptr, &Workspace::m_strSecondary},
    {kIdFrameNumber, &Workspace::m_nFrameNumber},
    {kIdIntensityThreshold, &Workspace::m_nIntensityThreshold},
    {kIdAnalyzeContinuously, nullptr, nullptr, &Workspace::m_bAnalyzeContinuously},
    {kIdColorDiffThreshold, &Workspace::m_nColorDiffThreshold},
    {kIdInfo, nullptr, &Workspace::m_strInfo},
    {kIdTraceSource, nullptr, &Workspace::m_strTraceSource},
    {kIdCompareThreshold, &Workspace::m_nCompareThreshold},
    {kIdFineTune, nullptr, nullptr, &Workspace::m_bFineTune},
    {kIdDifferenceThreshold, &Workspace::m_nDifferenceThreshold},
};

// An integer as the exchange reads it, as every dialog of the program does.
std::optional<int> ParseInteger(const QString& text) {
  int value = 0;
  if (!ParseDialogInteger(text.toStdString(), &value)) return std::nullopt;
  return value;
}

QLabel* Label(const char* text, QWidget* parent) { return new QLabel(text, parent); }

// The caption of a member's control, as the parameter registry gives it.
QString MemberLabel(std::string_view member) {
  const ParameterInfo* info = FindParameter(member);
  return info ? QString::fromUtf8(info->label.data(), int(info->label.size())) : QString();
}
QLabel* LabelFor(std::string_view member, QWidget* parent) { return new QLabel(MemberLabel(member), parent); }

// The scale's edit: three digits at most. Above 100 is a number on its way, which every use
// of the scale takes as 100 and which becomes 100 when the edit is left.
class ScaleValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    if (input.isEmpty()) return Intermediate;
    if (input.size() > 3) return Invalid;
    for (QChar c : input)
      if (!c.isDigit()) return Invalid;
    const int value = input.toInt();
    return value >= 1 && value <= 100 ? Acceptable : Intermediate;
  }
  void fixup(QString& input) const override {
    bool ok = false;
    const int value = input.toInt(&ok);
    if (ok) input = QString::number(std::clamp(value, 1, 100));
  }
};

}  // namespace

void CTrackingDlg::Register(QWidget* widget, int id) {
  widget->setObjectName(QString::number(id));
  controls_[id] = widget;
}

QAbstractButton* CTrackingDlg::AddButton(QWidget* parent, int id, const char* caption, std::string_view label) {
  auto* button = new QPushButton(caption, parent);
  Register(button, id);
  const Button* entry = FindButton(label);
  connect(button, &QPushButton::clicked, this, [this, entry] {
    if (entry) RunCommand(entry->command);
  });
  return button;
}

QLineEdit* CTrackingDlg::AddNumberEdit(QWidget* parent, int id) {
  auto* edit = new QLineEdit(parent);
  Register(edit, id);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));  // digits only
  edit->setFixedWidth(44);
  connect(edit, &QLineEdit::textEdited, this, [this, edit] {
    if (lastFailedEdit_ == edit) lastFailedEdit_ = nullptr;
  });
  return edit;
}

UpDown* CTrackingDlg::AddUpDown(QWidget* parent, int id, QLineEdit* buddy, std::string_view member) {
  const ParameterInfo* info = FindParameter(member);
  auto* updown = new UpDown(buddy, info ? info->spinLowest : 0, info ? info->spinHighest : 0, parent);
  Register(updown, id);
  connect(updown, &UpDown::Moved, this, [this, buddy] {
    if (lastFailedEdit_ == buddy) lastFailedEdit_ = nullptr;
  });
  return updown;
}

QComboBox* CTrackingDlg::AddList(QWidget* parent, int id, const std::vector<std::string_view>& items) {
  auto* list = new QComboBox(parent);
  Register(list, id);
  for (std::string_view item : items) list->addItem(QString::fromUtf8(item.data(), int(item.size())));
  return list;
}

namespace {
// An edit with its up-down control at its right, as one cell of a grid.
QWidget* Pair(QWidget* parent, QWidget* edit, QWidget* updown) {
  auto* cell = new QWidget(parent);
  auto* row = new QHBoxLayout(cell);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  edit->setParent(cell);
  updown->setParent(cell);
  row->addWidget(edit);
  row->addWidget(updown);
  row->addStretch();
  return cell;
}
}  // namespace

QWidget* CTrackingDlg::BuildVideoGroup() {
  auto* group = new QGroupBox("Video Control", this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(AddButton(group, kIdBrowse, "&Browse", "Browse"), 0, 0);
  fileName_ = new QLabel("<no file selected>", group);
  Register(fileName_, kIdFileName);
  fileName_->setTextFormat(Qt::PlainText);
  // A long path must not widen the window: the label shows what fits.
  fileName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  grid->addWidget(fileName_, 0, 1, 1, 3);
  grid->addWidget(AddButton(group, kIdPlay, "&Play", "Play"), 1, 0);
  grid->addWidget(AddButton(group, kIdStop, "&Stop", "Stop"), 1, 1);
  grid->addWidget(AddButton(group, kIdStep, "S&tep", "Step"), 1, 2);
  grid->setColumnStretch(3, 1);
  return group;
}

QWidget* CTrackingDlg::BuildOperationGroup() {
  auto* group = new QGroupBox("Operation", this);
  auto* grid = new QGridLayout(group);
  // The two sorted lists offer the slots in alphabetical order.
  std::vector<std::string_view> slotNames(std::begin(kDisplaySlotNames), std::end(kDisplaySlotNames));
  std::sort(slotNames.begin(), slotNames.end());
  grid->addWidget(LabelFor("m_strPrimary", group), 0, 0);
  QComboBox* primary = AddList(group, kIdPrimary, slotNames);
  // A choice of the user's (not one the exchange makes) displays the slot.
  connect(primary, &QComboBox::activated, this, [this] {
    RunCommand([](Workspace& ws) {
      ws.UpdateData(true);
      CmdDisplay(ws);
    });
  });
  grid->addWidget(primary, 0, 1, 1, 2);
  grid->addWidget(LabelFor("m_strSecondary", group), 0, 3);
  grid->addWidget(AddList(group, kIdSecondary, slotNames), 0, 4, 1, 2);
  grid->addWidget(AddButton(group, kIdDisplay, "Display", "Display"), 1, 0);
  grid->addWidget(LabelFor("m_nScale", group), 1, 1);
  QLineEdit* scale = AddNumberEdit(group, kIdScale);
  scale->setValidator(new ScaleValidator(scale));
  UpDown* scaleUpDown = AddUpDown(group, kIdScaleUpDown, scale, "m_nScale");
  for (QWidget* w : std::initializer_list<QWidget*>{scale, scaleUpDown})
    w->setToolTip("The picture's size in percent of the frame: 1 to 100");
  // A scale being typed is not yet a number when its old digits are gone: the picture waits
  // for one rather than telling the user off at every keystroke.
  auto scaleChanged = [this, scale] {
    if (ParseInteger(scale->text())) RunCommand(CmdScaleChanged);
  };
  connect(scale, &QLineEdit::textEdited, this, scaleChanged);
  connect(scaleUpDown, &UpDown::Moved, this, scaleChanged);
  grid->addWidget(Pair(group, scale, scaleUpDown), 1, 2);
  grid->addWidget(AddButton(group, kIdClear, "Clear", "Clear"), 1, 3);
  grid->addWidget(AddButton(group, kIdCopy, "Copy", "Copy"), 1, 4);
  grid->addWidget(AddButton(group, kIdExport, "Export", "Export"), 1, 5);
  return group;
}

QWidget* CTrackingDlg::BuildFilterGroup() {
  auto* group = new QGroupBox("Filter", this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(LabelFor("m_strFilterSource", group), 0, 0);
  grid->addWidget(AddList(group, kIdFilterSource, {"Candidate Map"}), 0, 1);
  grid->addWidget(AddButton(group, kIdDilation, "Dilation", "Dilation"), 0, 2);
  grid->addWidget(AddButton(group, kIdErosion, "Erosion", "Erosion"), 0, 3);
  grid->addWidget(AddButton(group, kIdFilter, "Filter", "Filter"), 0, 4);
  grid->addWidget(LabelFor("m_nSEWidth", group), 1, 0);
  QLineEdit* width = AddNumberEdit(group, kIdSEWidth);
  grid->addWidget(Pair(group, width, AddUpDown(group, kIdSEWidthUpDown, width, "m_nSEWidth")), 1, 1);
  grid->addWidget(LabelFor("m_nSEHeight", group), 1, 2, 1, 2, Qt::AlignRight);
  QLineEdit* height = AddNumberEdit(group, kIdSEHeight);
  grid->addWidget(Pair(group, height, AddUpDown(group, kIdSEHeightUpDown, height, "m_nSEHeight")), 1, 4);
  return group;
}

QWidget* CTrackingDlg::BuildAnalysisGroup() {
  auto* group = new QGroupBox("Analysis", this);
  auto* grid = new QGridLayout(group);
  const std::pair<int, const char*> row0[] = {
      {kIdGetImage, "Get Image"}, {kIdFindWhite, "Find White"}, {kIdFindDiff, "Find Diff"}, {kIdFindCand, "Find Cand."}, {kIdCompare, "Compare"}};
  for (int i = 0; i < 5; ++i) grid->addWidget(AddButton(group, row0[i].first, row0[i].second, row0[i].second), 0, i);
  const std::pair<int, const char*> row1[] = {
      {kIdSelect, "Select"}, {kIdBackupImage, "Backup Image"}, {kIdPreTask, "Pre Task"}, {kIdPostTask, "Post Task"}};
  for (int i = 0; i < 4; ++i) grid->addWidget(AddButton(group, row1[i].first, row1[i].second, row1[i].second), 1, i);
  auto* fineTune = new QCheckBox(MemberLabel("m_bFineTune"), group);
  Register(fineTune, kIdFineTune);
  grid->addWidget(fineTune, 1, 4);
  // A push-like check box: a button that stays down while ticked.
  auto* continuously = new QPushButton(MemberLabel("m_bAnalyzeContinuously"), group);
  continuously->setCheckable(true);
  continuously->setAutoDefault(false);
  Register(continuously, kIdAnalyzeContinuously);
  connect(continuously, &QPushButton::clicked, this, [this] { RunCommand(AnalyzeContinuouslyChanged); });
  grid->addWidget(continuously, 2, 0, 1, 2);
  grid->addWidget(Label("Frame Number:", group), 2, 2, 1, 2, Qt::AlignRight);
  auto* frame = new QLineEdit(group);
  Register(frame, kIdFrameNumber);
  frame->setReadOnly(true);
  frame->setFixedWidth(56);
  grid->addWidget(frame, 2, 4);

  auto* thresholds = new QGridLayout;
  struct Threshold {
    int edit, updown;
    const char* member;
  };
  const Threshold rows[] = {{kIdIntensityThreshold, kIdIntensityThresholdUpDown, "m_nIntensityThreshold"},
                            {kIdColorDiffThreshold, kIdColorDiffThresholdUpDown, "m_nColorDiffThreshold"},
                            {kIdCompareThreshold, kIdCompareThresholdUpDown, "m_nCompareThreshold"},
                            {kIdDifferenceThreshold, kIdDifferenceThresholdUpDown, "m_nDifferenceThreshold"}};
  for (int i = 0; i < 4; ++i) {
    thresholds->addWidget(LabelFor(rows[i].member, group), i / 2, (i % 2) * 2);
    QLineEdit* edit = AddNumberEdit(group, rows[i].edit);
    thresholds->addWidget(Pair(group, edit, AddUpDown(group, rows[i].updown, edit, rows[i].member)), i / 2, (i % 2) * 2 + 1);
  }
  grid->addLayout(thresholds, 3, 0, 1, 5);
  return group;
}

QWidget* CTrackingDlg::BuildTracingGroup() {
  auto* group = new QGroupBox("Tracing", this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(LabelFor("m_strTraceSource", group), 0, 0);
  std::vector<std::string_view> tables(std::begin(kTableNames), std::end(kTableNames));
  grid->addWidget(AddList(group, kIdTraceSource, tables), 0, 1, 1, 3);
  grid->addWidget(AddButton(group, kIdTracingDisplay, "Display", "Tracing Display"), 1, 0);
  grid->addWidget(AddButton(group, kIdTracingClear, "Clear", "Tracing Clear"), 1, 1);
  grid->addWidget(AddButton(group, kIdTracingImport, "Import", "Tracing Import"), 1, 2);
  grid->addWidget(AddButton(group, kIdTracingExport, "Export", "Tracing Export"), 1, 3);
  grid->addWidget(AddButton(group, kIdRelate, "Relate", "Relate"), 2, 0);
  grid->addWidget(AddButton(group, kIdGetRoute, "Get Route", "Get Route"), 2, 1);
  grid->addWidget(AddButton(group, kIdMakeSpline, "Make Spline", "Make Spline"), 2, 2);
  grid->addWidget(AddButton(group, kIdGet3D, "Get 3D", "Get 3D"), 3, 0);
  grid->addWidget(AddButton(group, kIdView3D, "View 3D", "View 3D"), 3, 1);
  grid->addWidget(AddButton(group, kIdResultPicture, "Result Picture", "Result Picture"), 3, 2);
  return group;
}

QWidget* CTrackingDlg::BuildBottomRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // The platform's help button shows only where the platform's help is; ours is the help
  // window of F1 and the menu, and the button's Alt+H would clash with the "&Help" menu.
  QAbstractButton* help = AddButton(row, kIdHelp, "&Help", "");
  help->hide();
  layout->addWidget(help);
  layout->addStretch();
  layout->addWidget(AddButton(row, kIdConfigure, "&Configure", "Configure"));
  auto* automatic = static_cast<QPushButton*>(AddButton(row, kIdAutomatic, "&Automatic", "Automatic"));
  automatic->setDefault(true);
  // The window keeps what the run came to for the result panel.
  disconnect(automatic, &QPushButton::clicked, this, nullptr);
  connect(automatic, &QPushButton::clicked, this, [this] { RunAutomatic(); });
  layout->addWidget(automatic);
  layout->addWidget(AddButton(row, kIdManual, "&Manual", "Manual"));
  return row;
}

void CTrackingDlg::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(8, 8, 8, 4);
  outer->addLayout(body, 1);

  auto* left = new QVBoxLayout;
  for (QWidget* group : {BuildVideoGroup(), BuildOperationGroup(), BuildFilterGroup(), BuildAnalysisGroup(),
                         BuildTracingGroup()})
    left->addWidget(group);
  left->addStretch();
  left->addWidget(BuildBottomRow());
  body->addLayout(left);

  // Right of the controls: the video screen (where the 3D view draws) beside the result panel,
  // the picture beside the text box below; the screen and the picture take the room there is.
  auto* right = new QGridLayout;
  right->setSpacing(8);
  videoScreen_ = new PictureWidget(this);
  Register(videoScreen_, kIdVideoScreen);
  videoHolder_ = new AspectHolder(videoScreen_, QSize(303, 214), this);  // 202 x 132 dialog units at least
  // The timeline under the screen; its moves are commands like the buttons', one at a time.
  timeline_ = new Timeline(
      ws_, [this](const std::function<void()>& move) {
        if (commandDepth_ == 0 && !tornDown_) AsCommand(move);
      },
      [this] { return commandDepth_ > 0; }, this);
  videoHolder_->SetBelow(timeline_);
  right->addWidget(videoHolder_, 0, 0);
  info_ = new QPlainTextEdit(this);
  Register(info_, kIdInfo);
  info_->setReadOnly(true);
  info_->setLineWrapMode(QPlainTextEdit::NoWrap);
  info_->setMinimumHeight(214);
  // Columns as wide as a table's numbers; on the smallest screen the box scrolls sideways, on
  // a larger one it grows until every column of "3D Coordinate" is in sight.
  info_->setTabStopDistance(info_->fontMetrics().horizontalAdvance("-00.000000 "));
  info_->setMinimumWidth(180);
  right->addWidget(info_, 1, 1);

  // The picture keeps its top-left corner and takes the size of the frame at the scale; a
  // scroll area shows what does not fit in the window.
  pictureArea_ = new QScrollArea(this);
  pictureArea_->setFrameShape(QFrame::NoFrame);
  pictureArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture_ = new PictureWidget(pictureArea_);
  Register(picture_, kIdPicture);
  picture_->setFixedSize(584, 416);  // 389 x 256 dialog units until a video sizes it
  pictureArea_->setWidget(picture_);
  pictureArea_->setMinimumSize(200, 150);
  right->addWidget(pictureArea_, 1, 0);
  // The result in plain sight: top right, beside the 3D view.
  panel_ = new ResultPanel(this);
  panel_->setMinimumWidth(180);
  connect(panel_->SaveButton(), &QPushButton::clicked, this, [this] { SaveResults(); });
  right->addWidget(panel_, 0, 1);
  right->setColumnStretch(0, 3);
  right->setColumnStretch(1, 2);
  right->setRowStretch(0, 3);
  right->setRowStretch(1, 2);
  body->addLayout(right, 1);

  status_ = new StatusStrip(this);
  outer->addWidget(status_);

  // The pointer read-out and the right-click menus watch the video, the picture and what lies
  // around them.
  for (QWidget* watched : std::initializer_list<QWidget*>{this, videoScreen_, picture_, pictureArea_->viewport()}) {
    watched->setMouseTracking(true);
    watched->installEventFilter(this);
  }
}

bool CTrackingDlg::Exchange(bool save, bool quiet) {
  for (const Binding& b : kExchange) {
    QWidget* control = controls_.at(b.id);
    if (b.integer) {
      auto* edit = static_cast<QLineEdit*>(control);
      int& member = ws_.*b.integer;
      if (!save) {
        const QString text = QString::number(member);
        if (edit->text() != text) edit->setText(text);
        continue;
      }
      const std::optional<int> value = ParseInteger(edit->text());
      if (!value) {
        // The members exchanged so far keep their new values; this one and the rest stay.
        if (!quiet && lastFailedEdit_ != edit) {
          lastFailedEdit_ = edit;
          ws_.Message("Please enter an integer.", BoxIcon::Warning);
          edit->setFocus();
          edit->selectAll();
        }
        return false;
      }
      member = *value;
    } else if (b.flag) {
      auto* button = static_cast<QAbstractButton*>(control);
      if (save) {
        ws_.*b.flag = button->isChecked();
      } else if (button->isChecked() != ws_.*b.flag) {
        button->setChecked(ws_.*b.flag);
      }
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
      std::string& member = ws_.*b.text;
      if (save) {
        member = list->currentText().toStdString();
      } else {
        // As the platform selects a string: the first item that begins with it, any case;
        // none, and the selection stays.
        const int index = list->findText(QString::fromStdString(member), Qt::MatchStartsWith);
        if (index >= 0) list->setCurrentIndex(index);
      }
    } else {
      // The information box is read-only: what it holds is what was last put into it.
      std::string& member = ws_.*b.text;
      if (save) {
        member = shownInfo_;
      } else if (member != shownInfo_) {
        shownInfo_ = member;
        info_->setPlainText(FromCrLf(member));
      }
    }
  }
  if (!save) timeline_->Follow();
  return true;
}
