#include "desktop/result_panel.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "analysis/analysis.h"
#include "results/save_results.h"
#include "trace/trace.h"
#include "workspace/parameters.h"

namespace {

constexpr double kKmhPerMetrePerSecond = 3.6;

// One decimal, the same in every locale.
std::string Fixed(double value, int decimals = 1) {
  return QString::number(value, 'f', decimals).toStdString();
}

// The speed comes in metres per second and each unit is converted from it directly, so rounding
// one never shifts the other: 40 m/s gives "144.0 km/h".
std::string Speed(const char* what, float metresPerSecond) {
  return std::string(what) + " " + Fixed(metresPerSecond * kMphPerMetrePerSecond) + " mph (" +
         Fixed(metresPerSecond * kKmhPerMetrePerSecond) + " km/h)";
}

std::string Range(const char* what, float low, float high) {
  return std::string(what) + " range: " + Fixed(low * kMphPerMetrePerSecond) + " to " +
         Fixed(high * kMphPerMetrePerSecond) + " mph (" + Fixed(low * kKmhPerMetrePerSecond) + " to " +
         Fixed(high * kKmhPerMetrePerSecond) + " km/h)";
}

// The members a coach sets for a clip; the display's own (scale, frame number) are left out.
bool IsAnalysisSetting(const ParameterInfo& p) {
  // Only numbers pass, so text and flag members are never listed as changed settings.
  if (!p.settable || (p.kind != ParameterKind::Int && p.kind != ParameterKind::Float)) return false;
  // The frame rate comes from the clip itself, not from the user.
  return p.name != "m_nScale" && p.name != "m_nFrameNumber" && p.name != "m_nDecoderThreads" &&
         p.name != "m_fFrameRate";
}

// "Search region, top edge" for m_fSearchRegion.fTop: the records' members have no label.
std::string SettingName(const ParameterInfo& p) {
  if (!p.label.empty()) return std::string(p.label);
  // The settings no control shows.
  const struct {
    std::string_view member, name;
  } unlabelled[] = {{"m_fMotionScale", "Motion scale"}, {"m_nFrameStride", "Frame stride"}};
  for (const auto& u : unlabelled)
    if (p.name == u.member) return std::string(u.name);
  if (std::string edge = RecordEdgeName(p.name); !edge.empty()) return edge;
  return std::string(p.name);
}

// A number as a reader takes it in: the stored text of a float keeps every digit that makes it
// that float again (a default of 0.1 computed in single precision reads 0.100000024), the panel
// six significant ones.
std::string Shown(const ParameterInfo& p, const std::string& text) {
  if (p.kind != ParameterKind::Float) return text;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Text that is not wholly a number is passed through untouched. strtod follows LC_NUMERIC, so
  // under a decimal-comma locale "0.5" would stop at the point and end up here.
  if (end == text.c_str() || *end != '\0') return text;
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.6g", value);
  return shown;
}

}  // namespace

std::vector<std::string> ChangedSettings(const Workspace& ws, SettingsOf whose) {
  static const auto defaults = std::make_unique<Workspace>();
  std::vector<std::string> changed;
  for (const ParameterInfo& p : Parameters()) {
    if (!IsAnalysisSetting(p)) continue;
    const auto origin = ws.m_settingOrigins.find(std::string(p.name));
    const bool fitted = origin != ws.m_settingOrigins.end() && origin->second == "fitted";
    if ((whose == SettingsOf::Fit && !fitted) || (whose == SettingsOf::User && fitted)) continue;
    // A stride the clip's rate derived is the clip's, not a setting.
    if (p.name == "m_nFrameStride" && !fitted && !ws.m_bFrameStrideSet) continue;
    std::string now, before;
    if (!GetParameter(ws, p.name, &now) || !GetParameter(*defaults, p.name, &before) || now == before) continue;
    changed.push_back(SettingName(p) + " " + Shown(p, now) + " (default " + Shown(p, before) + ")");
  }
  return changed;
}

namespace {

std::string Joined(const std::vector<std::string>& parts) {
  std::string line;
  for (size_t i = 0; i < parts.size(); ++i) line += (i ? "; " : "") + parts[i];
  return line;
}

}  // namespace

ResultTexts ResultTextsOf(const Workspace& ws, RunOutcome outcome, int clipFrames, const FitNote& fit) {
  ResultTexts texts;
  const TrackingTables& t = ws.tables;
  if (!t.vtr3DCoordinate.empty()) {
    texts.found = true;
    const FlightSpeeds s = ReleaseAndPlateSpeeds(ws);
    const std::vector<AnalysisWarning> warnings = AnalysisWarningsOf(ws, clipFrames);
    std::string flightTime;
    const bool unusable = TimingUnusable(ws, &flightTime);
    if (unusable) {
      // As on the command line: a route, but no clock to time it, so no time and no speed.
      texts.headline = "The clip's clock cannot time this flight: no speed can be told from it.";
      if (!flightTime.empty()) texts.warnings.push_back(flightTime);
    } else if (s.valid && PlausibleSpeeds(s)) {
      texts.headline = Speed("Release", s.release) + "\n" + Speed("Plate", s.plate);
    } else if (s.valid) {
      // A speed no pitcher throws is a fault of the reconstruction, not the pitch's speed.
      texts.headline = "The speed could not be trusted: no pitcher throws it.";
      texts.facts.push_back("As measured: " + Speed("release", s.release) + ", " + Speed("plate", s.plate));
    } else {
      texts.headline = "A flight was found, but its speed cannot be told from it.";
    }
    if (s.valid && !unusable) {
      texts.facts.push_back(Range("Release", s.releaseLow, s.releaseHigh));
      texts.facts.push_back(Range("Plate", s.plateLow, s.plateHigh));
    }
    // The flight time the speeds were worked out from; without speeds, the 3D table's.
    const double flight = s.valid && std::isfinite(s.flightSeconds) ? s.flightSeconds : FlightMilliseconds(ws) / 1000.0;
    if (!unusable) texts.facts.push_back("Flight time: " + Fixed(flight, 3) + " s");
    if (!t.vtrNodeInformation.empty())
      texts.facts.push_back("Nodes: " + std::to_string(t.vtrNodeInformation.size()) + " (frames " +
                            Fixed(t.vtrNodeInformation.front().Frame, 0) + " to " +
                            Fixed(t.vtrNodeInformation.back().Frame, 0) + ")");
    for (const AnalysisWarning& w : warnings) texts.warnings.push_back(w.sentence);
  } else if (outcome == RunOutcome::NoRoute) {
    texts.headline = "No ball path was found in this clip.";
    texts.facts = {"Try Configure: place the search region over the ball's path, the pitcher and the catcher, "
                   "and set the ball's size; or Fit to Clip. Then press Automatic again."};
  } else {
    return texts;
  }
  // How the ball was followed, before the fit's long line.
  if (std::string followed = FollowedNote(ws); !followed.empty()) {
    followed[0] = char(std::toupper(static_cast<unsigned char>(followed[0])));
    texts.facts.push_back(followed + ".");
  }
  // What the fit did and why, in one line; the settings it fitted are this clip's alone.
  if (fit.ran) {
    std::string line = fit.Line();
    line[0] = char(std::toupper(static_cast<unsigned char>(line[0])));
    if (fit.changed && !fit.firstKept) line += "; these settings are this clip's alone";
    texts.facts.push_back(line + ".");
  }
  const std::vector<std::string> users = ChangedSettings(ws, SettingsOf::User);
  if (!users.empty()) texts.facts.push_back("Settings that differ from the defaults: " + Joined(users) + " (yours, kept for the next clip)");
  return texts;
}

ResultPanel::ResultPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("resultPanel");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 0, 0);
  auto* title = new QLabel("<b>Result</b>", this);
  layout->addWidget(title);
  headline_ = new QLabel(this);
  headline_->setObjectName("resultHeadline");
  QFont large = headline_->font();
  large.setPointSizeF(large.pointSizeF() * 1.4);
  large.setBold(true);
  headline_->setFont(large);
  facts_ = new QLabel(this);
  facts_->setObjectName("resultFacts");
  warnings_ = new QLabel(this);
  warnings_->setObjectName("resultWarnings");
  warnings_->setStyleSheet("color: #a05000;");
  for (QLabel* label : {headline_, facts_, warnings_}) {
    // Plain text keeps Qt from reading markup into a setting's name or a warning.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
  }
  plot_ = new QLabel(this);
  plot_->setObjectName("resultPlot");
  plot_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Ignored in both directions, so the pixmap's size does not feed back into the layout: the
  // label's size determines the picture, not the reverse.
  plot_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  layout->addWidget(plot_, 1);
  save_ = new QPushButton("Save &Results...", this);
  save_->setObjectName("saveResults");
  save_->setAutoDefault(false);
  layout->addWidget(save_, 0, Qt::AlignLeft);
  static const auto empty = std::make_unique<Workspace>();
  // Must come last, as it uses every label and the button. With found false the workspace is not
  // read, so an empty one will do.
  Show({}, *empty);
}

void ResultPanel::Show(const ResultTexts& texts, const Workspace& ws) {
  auto join = [](const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += (all.empty() ? "" : "\n") + line;
    return QString::fromStdString(all);
  };
  headline_->setText(texts.headline.empty() ? QString("Open a clip and press Automatic: the pitch's speeds "
                                                      "appear here.")
                                            : QString::fromStdString(texts.headline));
  facts_->setText(join(texts.facts));
  std::vector<std::string> warnings;
  for (const std::string& w : texts.warnings) warnings.push_back("Warning: " + w);
  warnings_->setText(join(warnings));
  facts_->setVisible(!texts.facts.empty());
  warnings_->setVisible(!warnings.empty());
  // Dropped before the new plot is tried, so a run without a flight, or a plot that fails, does
  // not leave the previous clip's picture standing.
  plotImage_ = QPixmap();
  if (texts.found) {
    std::string png, error;
    if (TrajectoryPlotPng(ws, &png, &error))
      plotImage_.loadFromData(reinterpret_cast<const uchar*>(png.data()), uint(png.size()), "PNG");
  }
  FitPlot();
  // Tests the given texts, not the label, which holds the prompt when there is no headline. A run
  // that found no path has a headline and can be saved too.
  save_->setEnabled(!texts.headline.empty());
}

void ResultPanel::FitPlot() {
  if (plotImage_.isNull()) {
    plot_->clear();
    return;
  }
  // As wide as the panel and as high as the room under the texts allows.
  const QSize room(std::max(60, plot_->width()), std::max(40, plot_->height()));
  // Scaled from the kept original each time, so repeated resizing does not blur it. A picture of
  // 800 x 400 in a room of 200 x 300 becomes 200 x 100; the lower bounds above keep the room from
  // being empty while the label has no size yet.
  plot_->setPixmap(plotImage_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ResultPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitPlot();
}

// Goes by each label's text, not its visibility, so the answer is the same while the panel is
// hidden. Before any run it is the prompt alone.
QString ResultPanel::Text() const {
  QStringList lines{headline_->text()};
  for (QLabel* label : {facts_, warnings_})
    if (!label->text().isEmpty()) lines << label->text();
  return lines.join('\n');
}
