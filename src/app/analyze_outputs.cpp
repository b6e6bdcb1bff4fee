/*
 * Turns an analysed workspace into the contents of its output folder: table texts, bitmaps, a
 * trajectory plot, a CSV and a JSON summary. CheckOutputFolder only tests a path, while
 * PrepareOutputFolder creates it and removes an earlier summary.json. WriteAnalysisOutputs then
 * writes everything and leaves the summary for last, so after that preparation a summary.json
 * means the writes before it succeeded. Plotting depends on process-wide Qt state, which
 * PreparePlotting sets up once.
 */
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>

#include "app/analyze.h"
#include "app/trajectory_plot.h"
#include "trace/trace.h"
#include "workspace/commands.h"
#include "workspace/files.h"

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

std::string Number(double v) {
  if (!std::isfinite(v)) return "null";
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
  std::string s(buffer, r.ptr);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// Without rows the header alone is returned. Coordinates keep all four decimals, so 1.5 is written
// as 1.5000, and to_chars uses a point whatever the locale.
std::string CoordinateCsv(const std::vector<SpacePoint>& rows) {
  std::string csv = "t_ms,x,y,z\n";
  char buffer[64];
  for (const SpacePoint& r : rows) {
    csv += std::to_string(r.mSec);
    for (float v : {r.X, r.Y, r.Z}) {
      auto res = std::to_chars(buffer, buffer + sizeof buffer, double(v), std::chars_format::fixed, 4);
      csv += ',';
      csv.append(buffer, res.ptr);
    }
    csv += '\n';
  }
  return csv;
}

bool WritePlot(const Workspace& ws, const std::string& path, std::string* error) {
  PreparePlotting();
  std::vector<SpeedSample> speeds;
  const std::vector<PlanePoint>& spline = ws.tables.vtrSplineCoordinate;
  const std::vector<SpacePoint>& rows = ws.tables.vtr3DCoordinate;
  // Rows are paired with spline points by index, so both tables must keep the same order; the
  // longer one's surplus is ignored.
  for (size_t i = 0; i < rows.size() && i < spline.size(); ++i)
    speeds.push_back({rows[i].Z, DragSpeedAtFrame(spline, spline[i].Frame, SecondsPerFrame(ws))});
  // The temporary sits beside its target, so the rename stays on one file system and replaces an
  // earlier plot in a single step.
  const std::string temporary = path + ".tmp";
  if (!WriteTrajectoryPlot(rows, speeds, temporary, error)) return false;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

void PreparePlotting() {
  // Text needs a GUI application; the offscreen platform needs no display. One for the
  // process, made once; a batch makes it before its jobs start, since making it sets the
  // process's locale, which no other thread may be reading then.
  static std::once_flag once;
  std::call_once(once, [] {
    // An application that already exists keeps its platform, message handler and locale; nothing
    // below runs then.
    if (QGuiApplication::instance()) return;
    // Qt keeps references to argc and argv for the application's whole life, hence the statics.
    static int argc = 1;
    static char name[] = "zelvaro";
    static char* argv[] = {name, nullptr};
    // Must precede the constructor, which picks the platform from this variable.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own notes (a missing runtime folder, say) are not the user's business here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    // Constructing the application adopts the environment's locale; this puts the decimal point
    // back for C number formatting and parsing.
    std::setlocale(LC_NUMERIC, "C");
    // The font database and the text shaper's shared tables are set up here, on one thread,
    // instead of by the first plots of a batch's jobs at the same moment.
    QImage warm(16, 16, QImage::Format_RGB32);
    QPainter painter(&warm);
    painter.drawText(0, 12, "0.5 m/s");
  });
}

bool CheckOutputFolder(const std::string& folder, std::string* error) {
  std::error_code ec;
  // Made absolute so that a relative name also has parents to climb. With only /data existing,
  // /data/a/b ends at /data, and that folder's permissions are tested.
  fs::path at = fs::absolute(folder, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  // The folder itself, or the nearest one above it that exists.
  while (!fs::exists(at, ec) && at.has_parent_path() && at.parent_path() != at) at = at.parent_path();
  if (!fs::is_directory(at, ec)) {
    *error = at.string() + " is not a folder";
    return false;
  }
  // Creating an entry in a folder takes both write and search permission.
  if (access(at.c_str(), W_OK | X_OK) != 0) {
    *error = at.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool PrepareOutputFolder(const std::string& folder, std::string* error) {
  std::error_code ec;
  if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
    *error = "it exists and is not a folder";
    return false;
  }
  fs::create_directories(folder, ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  // A file that isn't there is no error for remove, so a new folder passes. An old summary that
  // can't be removed stops the run, since it would otherwise describe other results.
  fs::remove(fs::path(folder) / "summary.json", ec);
  if (ec) {
    *error = ec.message();
    return false;
  }
  return true;
}

// Speeds at the spline's first and last frames. Fewer than two points or no 3D rows returns the
// defaults, and one non-finite speed makes the pair invalid, which turns all four speed fields of
// the summary into null.
DragSpeeds ReleaseAndPlateSpeeds(const Workspace& ws) {
  const std::vector<PlanePoint>& spline = ws.tables.vtrSplineCoordinate;
  DragSpeeds speeds;
  if (spline.size() < 2 || ws.tables.vtr3DCoordinate.empty()) return speeds;
  speeds.release = DragSpeedAtFrame(spline, spline.front().Frame, SecondsPerFrame(ws));
  speeds.plate = DragSpeedAtFrame(spline, spline.back().Frame, SecondsPerFrame(ws));
  speeds.valid = std::isfinite(speeds.release) && std::isfinite(speeds.plate);
  return speeds;
}

std::string SummaryJson(const Workspace& ws, const AnalysisSummary& summary) {
  const TrackingTables& t = ws.tables;
  const DragSpeeds speeds = ReleaseAndPlateSpeeds(ws);
  // Seconds per hour over metres per mile: 40 m/s becomes 89.477 mph.
  const double mph = 3600.0 / 1609.344;
  auto speed = [&](float v) { return speeds.valid ? Number(v) : std::string("null"); };
  auto speedMph = [&](float v) { return speeds.valid ? Number(v * mph) : std::string("null"); };
  // The 3D rows alone decide the result; nodes or spline points without them still count as no
  // route.
  const bool found = !t.vtr3DCoordinate.empty();
  std::string json = "{\n";
  json += "  \"video\": " + JsonString(summary.video) + ",\n";
  json += "  \"result\": \"" + std::string(found ? "reconstructed" : "no route found") + "\",\n";
  json += "  \"width\": " + std::to_string(ws.m_nWidth) + ",\n";
  json += "  \"height\": " + std::to_string(ws.m_nHeight) + ",\n";
  json += "  \"frames\": " + std::to_string(summary.frames) + ",\n";
  json += "  \"frame_rate\": " + Number(ws.m_fFrameRate) + ",\n";
  json += "  \"frame_stride\": " + std::to_string(ws.m_nFrameStride) + ",\n";
  json += "  \"frame_rate_origin\": " + JsonString(ws.m_strFrameRateOrigin) + ",\n";
  json += "  \"candidates\": " + std::to_string(t.vtrCandidateInformation.size()) + ",\n";
  json += "  \"nodes\": " + std::to_string(t.vtrNodeInformation.size()) + ",\n";
  json += "  \"first_frame\": " + (t.vtrNodeInformation.empty() ? "null" : Number(t.vtrNodeInformation.front().Frame)) + ",\n";
  json += "  \"last_frame\": " + (t.vtrNodeInformation.empty() ? "null" : Number(t.vtrNodeInformation.back().Frame)) + ",\n";
  json += "  \"spline_rows\": " + std::to_string(t.vtrSplineCoordinate.size()) + ",\n";
  json += "  \"rows_3d\": " + std::to_string(t.vtr3DCoordinate.size()) + ",\n";
  json += "  \"flight_ms\": " + (found ? std::to_string(t.vtr3DCoordinate.back().mSec) : std::string("null")) + ",\n";
  json += "  \"release_speed_mps\": " + speed(speeds.release) + ",\n";
  json += "  \"plate_speed_mps\": " + speed(speeds.plate) + ",\n";
  json += "  \"release_speed_mph\": " + speedMph(speeds.release) + ",\n";
  json += "  \"plate_speed_mph\": " + speedMph(speeds.plate) + ",\n";
  json += "  \"seconds\": " + Number(summary.seconds) + "\n";
  json += "}\n";
  return json;
}

// Stops at the first failed table and leaves the files already written in place.
bool WriteAnalysisOutputs(Workspace& ws, const std::string& folder, AnalysisSummary* summary,
                          std::string* error) {
  const fs::path dir(folder);
  std::string why;
  auto write = [&](const std::string& name, const std::string& bytes) {
    if (WriteFileAtomically((dir / name).string(), bytes, &why)) return true;
    *error = "cannot write " + (dir / name).string() + ": " + why;
    return false;
  };
  for (const TableFile& f : kTableFiles)
    if (!write(f.file, TableFileText(ws.tables, f.table))) return false;
  // The bitmaps go to disk while the plot is drawn.
  std::string bitmapError;
  // The task uses its own reason string because `why` belongs to the calling thread. bitmapError
  // may be read only after get() has returned.
  auto bitmaps = std::async(std::launch::async, [&] {
    std::string reason;
    for (const TableFile& f : kSlotFiles) {
      // An absent slot is skipped and doesn't count as a failure.
      const ImageBuffer* slot = FindSlot(ws, f.table);
      if (slot && !WriteBitmapFile(*slot, (dir / f.file).string(), &reason)) {
        bitmapError = "cannot write " + (dir / f.file).string() + ": " + reason;
        return false;
      }
    }
    return true;
  });
  std::string plotError;
  // Without 3D rows there is nothing to plot, which counts as success. A failure is held back
  // until the bitmaps and the CSV are done, so a bitmap error is reported first.
  const bool plotted = ws.tables.vtr3DCoordinate.empty() || WritePlot(ws, (dir / "trajectory.png").string(), &plotError);
  if (!bitmaps.get()) {
    *error = bitmapError;
    return false;
  }
  if (!write("3d_coordinate.csv", CoordinateCsv(ws.tables.vtr3DCoordinate))) return false;
  if (!plotted) {
    *error = plotError;
    return false;
  }
  return write("summary.json", SummaryJson(ws, *summary));
}
