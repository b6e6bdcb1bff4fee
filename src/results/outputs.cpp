#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>

#include "analysis/analysis.h"
#include "results/outputs.h"
#include "results/report_page.h"
#include "results/save_results.h"
#include "results/trajectory_plot.h"
#include "detect/stabilize.h"
#include "trace/trace.h"
#include "workspace/commands.h"
#include "workspace/files.h"
#include "workspace/frame_times.h"
#include "workspace/media.h"
#include "workspace/parameters.h"

namespace fs = std::filesystem;

namespace {

struct TableFile {
  const char* table;
  const char* file;
};
const TableFile kTableFiles[] = {
    {"Candidate Information", "candidate_information.txt"},
    {"Candidate Relationship", "candidate_relationship.txt"},
    {"Ball Trajectory", "ball_trajectory.txt"},
    {"Node Information", "node_information.txt"},
    {"Fine Tune Node", "fine_tune_node.txt"},
    {"Spline Coordinate", "spline_coordinate.txt"},
    {"Ground Coordinate", "ground_coordinate.txt"},
    {"3D Coordinate", "3d_coordinate.txt"},
};
const TableFile kSlotFiles[] = {
    {"Current Frame", "current_frame.bmp"},
    {"Candidate Map", "candidate_map.bmp"},
    {"Spline", "spline.bmp"},
    {"Result Picture", "result_picture.bmp"},
};

// A figure as the summary gives it: three decimals at most, null when it is no number.
QJsonValue Figure(double v) {
  if (!std::isfinite(v)) return QJsonValue(QJsonValue::Null);
  return QJsonValue(std::round(v * 1000.0) / 1000.0);
}

QJsonArray FigureRange(double low, double high) { return QJsonArray{Figure(low), Figure(high)}; }

// Bytes that are not UTF-8 become replacement characters: the file stays valid JSON.
QString Text(const std::string& bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

// The drag model's speed at each 3D row, with its range. Along the drag law the speed falls by
// e for every DRAG_LENGTH of depth, at whatever speed the ball was released; the range scales
// the same way. Not a number where the flight has no speed.
std::vector<SpeedSample> SpeedsAlongFlight(const Workspace& ws) {
  const FlightSpeeds s = ReleaseAndPlateSpeeds(ws);
  std::vector<SpeedSample> speeds;
  for (const SpacePoint& row : ws.tables.vtr3DCoordinate) {
    const float share = s.valid ? std::exp(-(row.Z - Z_START) / DRAG_LENGTH) : NAN;
    speeds.push_back({row.Z, s.release * share, s.releaseLow * share, s.releaseHigh * share});
  }
  return speeds;
}

void AppendFixed(std::string& csv, double v, int decimals) {
  csv += ',';
  if (!std::isfinite(v)) return;
  char buffer[64];
  auto res = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  csv.append(buffer, res.ptr);
}

// Every header names its unit; a row without a speed leaves the speed's fields empty.
std::string CoordinateCsv(const Workspace& ws) {
  const std::vector<SpacePoint>& rows = ws.tables.vtr3DCoordinate;
  const std::vector<SpeedSample> speeds = SpeedsAlongFlight(ws);
  std::string csv = "t_ms,x_m,y_m,z_m,speed_mph,speed_kmh\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const SpacePoint& r = rows[i];
    csv += std::to_string(r.mSec);
    for (float v : {r.X, r.Y, r.Z}) AppendFixed(csv, double(v), 4);
    AppendFixed(csv, double(speeds[i].speed) * kMphPerMetrePerSecond, 2);
    AppendFixed(csv, double(speeds[i].speed) * 3.6, 2);
    csv += '\n';
  }
  return csv;
}

bool PlotPng(const Workspace& ws, std::string* png, std::string* error) {
  PreparePlotting();
  return DrawTrajectoryPlot(ws.tables.vtr3DCoordinate, SpeedsAlongFlight(ws), png, error);
}

}  // namespace

bool TrajectoryPlotPng(const Workspace& ws, std::string* png, std::string* error) { return PlotPng(ws, png, error); }

void PreparePlotting() {
  // Text needs a GUI application; the offscreen platform needs no display. One for the
  // process, made once; a batch makes it before its jobs start, since making it sets the
  // process's locale, which no other thread may be reading then.
  static std::once_flag once;
  std::call_once(once, [] {
    if (QGuiApplication::instance()) return;
    static int argc = 1;
    static char name[] = "zelvaro";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own notes (a missing runtime folder, say) are not the user's business here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    std::setlocale(LC_NUMERIC, "C");
    // The font database and the text shaper's shared tables are set up here, on one thread,
    // instead of by the first plots of a batch's jobs at the same moment.
    QImage warm(16, 16, QImage::Format_RGB32);
    QPainter painter(&warm);
    painter.drawText(0, 12, "0.5 m/s");
  });
}

std::vector<std::string> AnalysisOutputNames() {
  std::vector<std::string> names;
  for (const TableFile& f : kTableFiles) names.push_back(f.file);
  for (const TableFile& f : kSlotFiles) names.push_back(f.file);
  for (const char* name : {"trajectory.png", "3d_coordinate.csv", "report.html", "summary.json"})
    names.push_back(name);
  return names;
}

std::string SummaryJson(const Workspace& ws, const AnalysisSummary& summary) {
  const TrackingTables& t = ws.tables;
  // A clip whose timing is unusable has a route but no times or speeds.
  FlightSpeeds s = ReleaseAndPlateSpeeds(ws);
  if (summary.timingUnusable) s.valid = false;
  const double mph = kMphPerMetrePerSecond;
  const bool found = !t.vtr3DCoordinate.empty();
  const QJsonValue null(QJsonValue::Null);
  auto speed = [&](float v, double unit) { return s.valid ? Figure(v * unit) : null; };
  auto range = [&](float low, float high, double unit) {
    return s.valid ? QJsonValue(FigureRange(low * unit, high * unit)) : null;
  };
  QJsonObject o;
  o["video"] = Text(EscapedPath(summary.video));
  o["result"] = summary.timingUnusable ? "timing unusable" : found ? "reconstructed" : "no route found";
  o["width"] = ws.m_nWidth;
  o["height"] = ws.m_nHeight;
  o["frames"] = summary.frames;
  o["frame_rate"] = Figure(ws.m_fFrameRate);
  o["frame_stride"] = ws.m_nFrameStride;
  o["frame_rate_origin"] = Text(ws.m_strFrameRateOrigin);
  // Every setting that is not the default's, with where its value came from.
  QJsonObject settings;
  for (const SettingChange& s : SettingsChanged(ws))
    settings[QString::fromStdString(s.name)] =
        QJsonObject{{"value", Text(s.value)}, {"origin", Text(s.origin)}};
  o["settings"] = settings;
  o["stabilize"] = ws.m_bStabilize;
  o["camera_shake_px"] = ws.m_bStabilize ? Figure(CameraShakeOfPass(ws)) : null;
  o["candidates"] = qint64(t.vtrCandidateInformation.size());
  o["nodes"] = qint64(t.vtrNodeInformation.size());
  o["first_frame"] = t.vtrNodeInformation.empty() ? null : Figure(t.vtrNodeInformation.front().Frame);
  o["last_frame"] = t.vtrNodeInformation.empty() ? null : Figure(t.vtrNodeInformation.back().Frame);
  o["spline_rows"] = qint64(t.vtrSplineCoordinate.size());
  o["rows_3d"] = qint64(t.vtr3DCoordinate.size());
  if (ws.m_bFollowedByMotion) o["route"] = "followed by the ball's motion";
  // Two times, each with its own name: the flight (release to plate, which the speeds come
  // from) and the span of the tracked nodes (the 3D table's first to last row), which is
  // shorter. flight_ms is the tracked span's name from before, kept for the scripts that read it.
  // A clip whose timing is unusable has neither.
  const QJsonValue tracked = found && !summary.timingUnusable ? QJsonValue(FlightMilliseconds(ws)) : null;
  o["tracked_ms"] = tracked;
  o["flight_ms"] = tracked;
  // The timed flight: seconds from the clip's first frame, and the flight time's uncertainty.
  const FlightTiming timing = CurrentFlightTiming(ws);
  o["release_seconds"] = s.valid ? Figure(s.releaseSeconds) : null;
  o["plate_seconds"] = s.valid ? Figure(s.plateSeconds) : null;
  o["release_seconds_range"] = s.valid ? QJsonValue(FigureRange(timing.release.earliest, timing.release.latest)) : null;
  o["plate_seconds_range"] = s.valid ? QJsonValue(FigureRange(timing.plate.earliest, timing.plate.latest)) : null;
  o["flight_seconds"] = s.valid ? Figure(s.flightSeconds) : null;
  o["flight_seconds_range"] = s.valid ? QJsonValue(FigureRange(s.shortestFlight, s.longestFlight)) : null;
  o["timing"] = !s.valid ? null : timing.fromClipFrames ? "clip frames at the ends" : "nodes";
  o["release_speed_mps"] = speed(s.release, 1);
  o["plate_speed_mps"] = speed(s.plate, 1);
  o["release_speed_mph"] = speed(s.release, mph);
  o["plate_speed_mph"] = speed(s.plate, mph);
  o["release_speed_mps_range"] = range(s.releaseLow, s.releaseHigh, 1);
  o["plate_speed_mps_range"] = range(s.plateLow, s.plateHigh, 1);
  o["release_speed_mph_range"] = range(s.releaseLow, s.releaseHigh, mph);
  o["plate_speed_mph_range"] = range(s.plateLow, s.plateHigh, mph);
  QJsonArray warnings;
  for (const std::string& w : summary.warnings) warnings.append(Text(w));
  o["warnings"] = warnings;
  o["seconds"] = Figure(summary.seconds);
  return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

bool WriteAnalysisOutputs(Workspace& ws, const std::string& folder, AnalysisSummary* summary,
                          std::string* error) {
  const fs::path dir(folder);
  std::string why;
  auto write = [&](const std::string& name, std::string_view bytes) {
    if (WriteFileAtomically((dir / name).string(), bytes, &why)) return true;
    *error = "cannot write " + (dir / name).string() + ": " + why;
    return false;
  };
  for (const TableFile& f : kTableFiles)
    if (!write(f.file, TableFileText(ws.tables, f.table))) return false;
  // The bitmaps go to disk while the plot is drawn; the plot is written after them, so the
  // files appear in one order and the first that fails is the one named.
  std::string bitmapError;
  // Where no thread can be started, they are written when waited for.
  auto bitmaps = std::async(std::launch::async | std::launch::deferred, [&] {
    std::string reason;
    for (const TableFile& f : kSlotFiles) {
      const ImageBuffer* slot = FindSlot(ws, f.table);
      if (slot && !WriteBitmapFile(*slot, (dir / f.file).string(), &reason)) {
        bitmapError = "cannot write " + (dir / f.file).string() + ": " + reason;
        return false;
      }
    }
    return true;
  });
  std::string png, plotError;
  const bool found = !ws.tables.vtr3DCoordinate.empty();
  const bool plotted = !found || PlotPng(ws, &png, &plotError);
  if (!bitmaps.get()) {
    *error = bitmapError;
    return false;
  }
  if (!plotted) {
    *error = "cannot write " + (dir / "trajectory.png").string() + ": " + plotError;
    return false;
  }
  if (found && !write("trajectory.png", png)) return false;
  if (!write("3d_coordinate.csv", CoordinateCsv(ws))) return false;
  ReportInputs report;
  report.video = summary->video;
  report.clipFrames = summary->frames;
  report.warnings = summary->warnings;
  report.resultPicture = FindSlot(ws, "Result Picture");
  report.plotPng = png;
  if (!write("report.html", ReportPageHtml(ws, report))) return false;
  return write("summary.json", SummaryJson(ws, *summary));
}
