/*
 * Builds the whole results page as one UTF-8 string: a heading with the clip's data, then either
 * the flight's figures or advice for a clip without a route, then the changed settings and a
 * footer. The choice between the two middle parts rests on whether the workspace has 3D rows.
 * Small helpers each return a piece of HTML and the caller joins them, so nothing is written to
 * disk here and the workspace is only read. Text from outside the program passes through the UTF-8
 * repair and then the escaping before it enters the markup, while literals go in as they are.
 * Pictures are embedded as base64 PNG data.
 */
#include "results/report_page.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>

#include "trace/trace.h"
#include "workspace/parameters.h"
#include "workspace/workspace.h"

namespace {

constexpr double kKmhPerMetrePerSecond = 3.6;

// A figure to so many decimals, the same whatever the desktop's locale.
std::string Fixed(double value, int decimals) { return QString::number(value, 'f', decimals).toStdString(); }

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again. The double quote is covered so that the result also fits inside a double-quoted
// attribute. Multi-byte UTF-8 characters pass through whole, because none of their bytes can equal
// one of these four characters.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Bytes that are not UTF-8 become replacement characters: the page stays valid UTF-8.
std::string Utf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString();
}

// Base64 turns every 3 bytes into 4 characters, so a 300 kB picture adds about 400 kB to the page.
// Its alphabet has no quotes or angle brackets, so the result needs no escaping in the src
// attribute.
std::string PngDataUri(const std::string& png) {
  const QByteArray base64 = QByteArray(png.data(), qsizetype(png.size())).toBase64();
  return "data:image/png;base64," + base64.toStdString();
}

// A slot's picture (rows bottom-up, R G B) as PNG bytes; empty when there is none.
std::string SlotPng(const ImageBuffer* slot) {
  // The buffer must hold at least width x height x 3 bytes, as the copy below reads that many. The
  // sizes are widened before the product so that it is not computed in int.
  if (!slot || slot->m_nWidth <= 0 || slot->m_nHeight <= 0 ||
      slot->bytes.size() < size_t(slot->m_nWidth) * size_t(slot->m_nHeight) * 3)
    return {};
  QImage image(slot->m_nWidth, slot->m_nHeight, QImage::Format_RGB888);
  const size_t row = size_t(slot->m_nWidth) * 3;
  // Rows are copied one at a time, for two reasons. The slot's first row is the bottom of the
  // picture and belongs in the last scan line, and QImage pads its lines to 4 bytes: a row 5
  // pixels wide is 15 bytes in the slot but 16 in the image.
  for (int y = 0; y < slot->m_nHeight; ++y)
    std::memcpy(image.scanLine(slot->m_nHeight - 1 - y), slot->bytes.data() + size_t(y) * row, row);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // A failed encoding looks the same to the caller as a missing picture: Figure then leaves the
  // picture out.
  if (!image.save(&buffer, "PNG")) return {};
  return buffer.data().toStdString();
}

// "range 74.3–84.9 mph" over "119.6–136.7 km/h"; a range without a high end reads "or more".
std::string RangeText(float low, float high) {
  // Speeds arrive in metres per second and are converted before rounding, so each unit is rounded
  // on its own: 38 m/s gives 136.8 km/h. A high end that is infinite or not a number takes the "or
  // more" form.
  auto span = [&](double unit, const char* name) {
    const std::string lo = Fixed(low * unit, 1);
    return (std::isfinite(high) ? lo + "\u2013" + Fixed(high * unit, 1) : lo + " or more") + " " + name;
  };
  return "range " + span(kMphPerMetrePerSecond, "mph") + "<br>" + span(kKmhPerMetrePerSecond, "km/h");
}

// The id is a prefix: "release" yields the element ids release-mph and release-kmh. Title and id
// are not escaped, so they have to be plain literals. All three speeds are in metres per second.
std::string SpeedBox(const char* title, const char* id, float speed, float low, float high) {
  return std::string("<div class=\"figure\"><div class=\"what\">") + title + "</div>" +
         "<div class=\"value\"><span id=\"" + id + "-mph\">" + Fixed(speed * kMphPerMetrePerSecond, 1) +
         "</span> mph</div><div class=\"also\"><span id=\"" + id + "-kmh\">" +
         Fixed(speed * kKmhPerMetrePerSecond, 1) + "</span> km/h</div><div class=\"range\">" +
         RangeText(low, high) + "</div></div>";
}

// What a setting is called where the user meets it: its label in the window or the sheet, the
// record and edge for a position, else what it means.
std::string SettingLabel(const ParameterInfo& p) {
  // A label such as "Ball size: " loses its trailing colon and space, since here it stands in a
  // table cell and not in front of an input field.
  std::string label(p.label);
  while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
  if (!label.empty()) return label;
  if (std::string edge = RecordEdgeName(p.name); !edge.empty()) return edge;
  // Only the part before the first " (" is kept; without one, find returns npos and substr keeps
  // the whole text. The cast to unsigned char matters because toupper is undefined for negative
  // char values.
  std::string meaning(p.meaning.substr(0, p.meaning.find(" (")));
  if (!meaning.empty()) meaning[0] = char(std::toupper(static_cast<unsigned char>(meaning[0])));
  return meaning.empty() ? std::string(p.name) : meaning;
}

// A float's stored text keeps every digit that makes it that float again; a reader wants six.
std::string Shown(const ParameterInfo& p, const std::string& text) {
  if (p.kind != ParameterKind::Float) return text;
  bool ok = false;
  const double value = QString::fromStdString(text).toDouble(&ok);
  return ok ? QString::number(value, 'g', 6).toStdString() : text;
}

// Every origin other than "fitted" and "clip" reads as set by hand, so a new kind of origin needs
// its own case here.
std::string OriginText(const std::string& origin) {
  if (origin == "fitted") return "fitted to the clip";
  if (origin == "clip") return "from the clip's frame rate";
  return "set by hand";
}

std::string SettingsSection(const Workspace& ws) {
  const std::vector<SettingChange> changes = SettingsChanged(ws);
  std::string html = "<section class=\"settings\"><h2>Settings that differ from the defaults</h2>";
  if (changes.empty()) return html + "<p>None: the analysis ran with the defaults.</p></section>";
  html += "<table><tr><th>Setting</th><th>Value</th><th>Default</th><th>Why</th></tr>";
  for (const SettingChange& c : changes) {
    // A change whose name is not in the parameter table has no label or default to show, so its
    // row is left out.
    const ParameterInfo* p = FindParameter(c.name);
    if (!p) continue;
    html += "<tr><td>" + Escaped(SettingLabel(*p)) + "</td><td>" + Escaped(Utf8(Shown(*p, c.value))) + "</td><td>" +
            Escaped(Shown(*p, DefaultText(*p))) + "</td><td>" + OriginText(c.origin) + "</td></tr>";
  }
  return html + "</table></section>";
}

std::string WarningsSection(const std::vector<std::string>& warnings) {
  if (warnings.empty()) return "<p class=\"fine\">No warnings: nothing makes this reconstruction doubtful.</p>";
  std::string html = "<section class=\"warnings\"><h2>Warnings</h2><ul>";
  for (const std::string& w : warnings) html += "<li>" + Escaped(Utf8(w)) + "</li>";
  return html + "</ul></section>";
}

// Without picture data the whole figure goes, caption included, so the page never shows a broken
// image. The id, alt text and caption enter the markup unescaped.
std::string Figure(const std::string& png, const char* id, const char* alt, const std::string& caption) {
  if (png.empty()) return "";
  return std::string("<figure><img id=\"") + id + "\" alt=\"" + alt + "\" src=\"" + PngDataUri(png) +
         "\"><figcaption>" + caption + "</figcaption></figure>";
}

std::string FlightSection(const Workspace& ws, const ReportInputs& in) {
  const TrackingTables& t = ws.tables;
  // A flight can have 3D rows and still no usable speeds, so valid is checked before any of the
  // numbers is shown.
  const FlightSpeeds s = ReleaseAndPlateSpeeds(ws);
  std::string html = "<section class=\"figures\">";
  if (s.valid) {
    html += SpeedBox("Release speed", "release", s.release, s.releaseLow, s.releaseHigh);
    html += SpeedBox("Plate speed", "plate", s.plate, s.plateLow, s.plateHigh);
    html += "<div class=\"figure\"><div class=\"what\">Flight time</div><div class=\"value\"><span "
            "id=\"flight-seconds\">" + Fixed(s.flightSeconds, 2) + "</span> s</div><div class=\"also\">release to "
            "plate</div><div class=\"range\">range " + Fixed(s.shortestFlight, 2) + "\u2013" + Fixed(s.longestFlight, 2) +
            " s</div></div>";
  } else {
    html += "<p>A flight was found, but its speed cannot be told from it.</p>";
  }
  html += "</section>";
  if (!t.vtrNodeInformation.empty()) {
    const float first = t.vtrNodeInformation.front().Frame, last = t.vtrNodeInformation.back().Frame;
    // Both end frames count: nodes from frame 10 to frame 32 span 32 - 10 + 1 = 23 frames. The
    // maximum with the number of nodes keeps the sentence from claiming more frames found than
    // there were.
    const int span = std::max(int(std::lround(last - first)) + 1, int(t.vtrNodeInformation.size()));
    html += "<p>The ball was found in " + std::to_string(t.vtrNodeInformation.size()) + " of the " +
            std::to_string(span) + " frames from frame " + Fixed(first, 0) + " to " + Fixed(last, 0) + ".</p>";
  }
  html += WarningsSection(in.warnings);
  html += "<section class=\"pictures\">" +
          Figure(SlotPng(in.resultPicture), "result-picture", "Result picture",
                 "The ball of every frame pasted into one frame") +
          Figure(in.plotPng, "trajectory-plot", "Trajectory plot",
                 "The flight from the side and from above, and its speed along the pitch") +
          "</section>";
  return html;
}

// The command shows the clip's path as it was given, not just the file name used in the heading,
// and the warnings follow as they do for a flight.
std::string NoRouteSection(const ReportInputs& in) {
  std::string html = "<section class=\"noroute\"><h2>No route found</h2><p>The ball could not be followed through "
                     "the clip.</p><p>Try the window (<code>zelvaro gui " + Escaped(Utf8(in.video)) +
                     "</code>), Configure: place the search region over the ball's path and the marks on the pitcher "
                     "and the catcher, set the ball's size, or press Fit to Clip; then Automatic again.</p></section>";
  return html + WarningsSection(in.warnings);
}

// The selectors must match the class names and ids written by the functions above;
// #trajectory-plot, for one, is the id FlightSection gives the plot, and its height limit in print
// helps the page fit one A4 sheet.
const char kStyle[] = R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; color: #222; max-width: 190mm; margin: 8mm auto; font-size: 10.5pt; }
h1 { font-size: 17pt; margin: 0 0 1mm; word-break: break-all; }
h2 { font-size: 11.5pt; margin: 4mm 0 1.5mm; }
.meta { color: #555; margin: 0 0 3mm; }
.figures { display: flex; gap: 4mm; }
.figure { flex: 1; border: 1px solid #ccc; border-radius: 2mm; padding: 2mm 3mm; }
.what { color: #555; }
.value { font-size: 21pt; font-weight: bold; }
.also, .range { color: #444; }
.warnings li { color: #8a4b00; }
.fine { color: #2d6a2d; }
.pictures { display: flex; gap: 4mm; align-items: flex-start; margin-top: 3mm; }
figure { flex: 1; margin: 0; }
figure img { width: 100%; border: 1px solid #ccc; }
figcaption { color: #555; font-size: 9pt; }
table { border-collapse: collapse; }
td, th { border-bottom: 1px solid #ddd; padding: 0.5mm 3mm 0.5mm 0; text-align: left; }
footer { color: #777; font-size: 8.5pt; margin-top: 3mm; }
@page { size: A4 portrait; margin: 10mm; }
@media print {
  body { margin: 0; max-width: none; }
  #trajectory-plot { max-height: 120mm; width: auto; max-width: 100%; }
  section, figure, table { break-inside: avoid; }
}
)";

}  // namespace

std::string ReportPageHtml(const Workspace& ws, const ReportInputs& in) {
  const std::string name = Utf8(QFileInfo(QString::fromStdString(in.video)).fileName().toStdString());
  // The date is the file's last modification, in local time. When the file cannot be found the
  // date is invalid and the heading says "unknown date".
  const QDateTime dated = QFileInfo(QString::fromStdString(in.video)).lastModified();
  // The same analysis gives the same page, from the window or the command line: no time of its own.
  std::string meta = "Clip of " + (dated.isValid() ? dated.toString("yyyy-MM-dd HH:mm").toStdString() : "unknown date") +
                     " \u00b7 " + std::to_string(in.clipFrames) + " frames at " +
                     Fixed(ws.m_fFrameRate, 2) + " frames per second, " + std::to_string(ws.m_nWidth) + " \u00d7 " +
                     std::to_string(ws.m_nHeight);
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Zelvaro: " +
                     Escaped(name) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  html += "<h1>" + Escaped(name) + "</h1>\n<p class=\"meta\">" + Escaped(meta) + "</p>\n";
  // FlightSection is reached only when there are 3D rows; the settings below are listed in both
  // cases, since they matter as much when no route was found.
  html += ws.tables.vtr3DCoordinate.empty() ? NoRouteSection(in) : FlightSection(ws, in);
  html += "\n" + SettingsSection(ws) + "\n";
  html += "<footer>The speeds come from a drag model between 1.4752 m and 18.44 m from the rubber, timed from the "
          "moment the ball leaves the hand to the moment it reaches the plate; the range is that of the longest and "
          "the shortest flight the clip's frames allow. The folder beside this page holds the tables, "
          "summary.json and 3d_coordinate.csv. Made by Zelvaro.</footer>\n</body>\n</html>\n";
  return html;
}
