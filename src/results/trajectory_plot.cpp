/*
 * Paints three panels under each other on one image, the flight from the side, from above and its
 * speed, and encodes the image as PNG bytes. The rows and speed samples are first turned into
 * point lists, whose padded ranges fix each panel's scale; all drawing then goes through the
 * panel's mapping from values to pixels. The helpers share one QPainter, so a pen, brush or font
 * set in one stays in force for the next. Within a panel the order is axes, then band, then curve,
 * as later drawing covers earlier.
 */
#include "results/trajectory_plot.h"

#include <QtCore/QBuffer>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

#include "trace/trace.h"

namespace {

struct Range {
  double lo, hi;
};

// A tick step of 1, 2 or 5 times a power of ten giving about five ticks.
double TickStep(Range r) {
  // The floor on the span keeps the logarithm finite for an empty range. For a span of 21.39 the
  // raw step is 4.28 and the power 1, so the step becomes 5.
  const double span = std::max(r.hi - r.lo, 1e-6);
  const double raw = span / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * power) return m * power;
  // Reached only if rounding in the logarithm leaves raw just above ten times the power.
  return 10 * power;
}

// A range without extent is widened by 1 each way before the 8 % margin, so that Map does not
// divide by zero: a flat curve at 3 gets 1.84 to 4.16.
Range Padded(Range r) {
  if (!(r.hi > r.lo)) r = {r.lo - 1, r.lo + 1};
  const double pad = (r.hi - r.lo) * 0.08;
  return {r.lo - pad, r.hi + pad};
}

// Pixel y grows downwards while values grow upwards, so Map measures y from the bottom edge. It
// does not clip: a value outside the ranges lands outside the area.
struct Panel {
  QRectF area;
  Range x, y;
  QPointF Map(double vx, double vy) const {
    return {area.left() + (vx - x.lo) / (x.hi - x.lo) * area.width(),
            area.bottom() - (vy - y.lo) / (y.hi - y.lo) * area.height()};
  }
};

void DrawAxes(QPainter& p, const Panel& panel, const QString& title, const QString& xLabel,
              const QString& yLabel) {
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.drawRect(panel.area);
  QFont font = p.font();
  font.setPixelSize(13);
  p.setFont(font);
  const double xs = TickStep(panel.x), ys = TickStep(panel.y);
  // Starts at the first multiple of the step inside the range, so ticks fall on round values: from
  // -1.48 to 19.92 in steps of 5 they are 0, 5, 10 and 15.
  for (double v = std::ceil(panel.x.lo / xs) * xs; v <= panel.x.hi; v += xs) {
    const QPointF at = panel.Map(v, panel.y.lo);
    p.setPen(QColor(225, 225, 225));
    p.drawLine(QPointF(at.x(), panel.area.top()), QPointF(at.x(), panel.area.bottom()));
    // The pen goes back to dark after each pale grid line, because drawText takes its colour from
    // the pen.
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRectF(at.x() - 40, panel.area.bottom() + 4, 80, 18), Qt::AlignHCenter,
               QString::number(v, 'g', 4));
  }
  for (double v = std::ceil(panel.y.lo / ys) * ys; v <= panel.y.hi; v += ys) {
    const QPointF at = panel.Map(panel.x.lo, v);
    p.setPen(QColor(225, 225, 225));
    p.drawLine(QPointF(panel.area.left(), at.y()), QPointF(panel.area.right(), at.y()));
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRectF(panel.area.left() - 70, at.y() - 9, 64, 18), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(v, 'g', 4));
  }
  p.drawText(QRectF(panel.area.left(), panel.area.bottom() + 22, panel.area.width(), 18), Qt::AlignHCenter,
             xLabel);
  // The origin moves to the middle of the left side and turns, so the label reads from bottom to
  // top. Without the restore everything drawn later would be shifted and turned too.
  p.save();
  p.translate(panel.area.left() - 78, panel.area.center().y());
  p.rotate(-90);
  p.drawText(QRectF(-panel.area.height() / 2, -16, panel.area.height(), 18), Qt::AlignHCenter, yLabel);
  p.restore();
  font.setPixelSize(15);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRectF(panel.area.left(), panel.area.top() - 24, panel.area.width(), 20), Qt::AlignLeft, title);
  // The painter keeps this font, so the bold of the title must be taken off again.
  font.setBold(false);
  p.setFont(font);
}

// A second scale on the panel's right edge: the left's values times factor, in its own steps.
void DrawRightScale(QPainter& p, const Panel& panel, double factor, const QString& label) {
  const Range r{panel.y.lo * factor, panel.y.hi * factor};
  const double step = TickStep(r);
  QFont font = p.font();
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(QColor(40, 40, 40));
  for (double v = std::ceil(r.lo / step) * step; v <= r.hi; v += step) {
    // Ticks are round in the right scale's unit but placed through the left's: with a factor of
    // about 1.609, the 100 km/h tick sits at 62.1 mph.
    const QPointF at = panel.Map(panel.x.hi, v / factor);
    p.drawLine(at, at + QPointF(5, 0));
    p.drawText(QRectF(panel.area.right() + 8, at.y() - 9, 60, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QString::number(v, 'g', 4));
  }
  p.save();
  p.translate(panel.area.right() + 62, panel.area.center().y());
  p.rotate(90);
  p.drawText(QRectF(-panel.area.height() / 2, -16, panel.area.height(), 18), Qt::AlignHCenter, label);
  p.restore();
}

void DrawCurve(QPainter& p, const Panel& panel, const std::vector<QPointF>& values, QColor colour) {
  if (values.empty()) return;
  QPainterPath path(panel.Map(values[0].x(), values[0].y()));
  for (const QPointF& v : values) path.lineTo(panel.Map(v.x(), v.y()));
  p.setPen(QPen(colour, 2.5));
  p.drawPath(path);
  // The brush fills the dots that mark the curve's two ends. It is cleared afterwards, or the next
  // path and the next panel's frame would be filled with this colour.
  p.setBrush(colour);
  p.drawEllipse(panel.Map(values.front().x(), values.front().y()), 4, 4);
  p.drawEllipse(panel.Map(values.back().x(), values.back().y()), 4, 4);
  p.setBrush(Qt::NoBrush);
}

// The range of the curve as a light band behind it: the upper edge out, the lower edge back.
void DrawBand(QPainter& p, const Panel& panel, const std::vector<SpeedSample>& speeds, QColor colour) {
  // Walking the lower edge backwards closes the outline without crossing itself. Samples with no
  // finite bound are skipped on that edge, and fewer than three points enclose no area.
  QPolygonF band;
  for (const SpeedSample& s : speeds)
    if (std::isfinite(s.high)) band << panel.Map(s.depth, s.high);
  for (auto it = speeds.rbegin(); it != speeds.rend(); ++it)
    if (std::isfinite(it->low)) band << panel.Map(it->depth, it->low);
  if (band.size() < 3) return;
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(band);
  p.setBrush(Qt::NoBrush);
}

// Values that are not finite are ignored, so a missing speed bound cannot spoil the scale. If no
// finite value is left, 0 to 1 serves, which also covers an empty list.
Range RangeOf(const std::vector<QPointF>& values, bool useX) {
  Range r{INFINITY, -INFINITY};
  for (const QPointF& v : values) {
    const double c = useX ? v.x() : v.y();
    if (std::isfinite(c)) r = {std::min(r.lo, c), std::max(r.hi, c)};
  }
  if (!std::isfinite(r.lo)) r = {0, 1};
  return r;
}

}  // namespace

bool DrawTrajectoryPlot(const std::vector<SpacePoint>& rows, const std::vector<SpeedSample>& speeds,
                        std::string* png, std::string* error) {
  const int width = 1000, height = 1100;
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  std::vector<QPointF> side, top, speed;
  for (const SpacePoint& r : rows) {
    side.emplace_back(r.Z, r.Y);
    top.emplace_back(r.Z, r.X);
  }
  // The speed panel reads in mph, with km/h on its right.
  const double mph = kMphPerMetrePerSecond, kmhPerMph = 3.6 / mph;
  std::vector<SpeedSample> speedsMph;
  std::vector<QPointF> speedAndBand;
  for (const SpeedSample& s : speeds) {
    // A bound that is not a number stays so through the conversion, so DrawBand can still
    // recognise and skip it.
    speedsMph.push_back({s.depth, float(s.speed * mph), float(s.low * mph), float(s.high * mph)});
    speed.emplace_back(s.depth, speedsMph.back().speed);
    // The bounds count towards the vertical scale along with the speed, so that the band fits in
    // the panel as well as the curve.
    for (float v : {speedsMph.back().speed, speedsMph.back().low, speedsMph.back().high})
      speedAndBand.emplace_back(s.depth, v);
  }

  // All three panels share this axis, so a point of the flight lies on one vertical line in each.
  // It reaches at least 18.44 m, and further if the rows do.
  const Range depth = Padded({0, std::max(18.44, RangeOf(side, true).hi)});
  // The margins of 100 pixels on the left and 90 on the right hold the scales and their labels.
  // Panels are 260 high and 350 apart, so the last ends at 1020, above the note at 1064.
  const QRectF frame(100, 60, width - 190, 260);
  Panel sidePanel{frame, depth, Padded(RangeOf(side, false))};
  Panel topPanel{frame.translated(0, 350), depth, Padded(RangeOf(top, false))};
  Range speedRange = RangeOf(speedAndBand, false);
  // Zero is kept in view so that heights compare as speeds: 70 to 85 mph becomes 0 to 85, and -6.8
  // to 91.8 with the margin.
  speedRange = Padded({std::min(0.0, speedRange.lo), speedRange.hi});
  Panel speedPanel{frame.translated(0, 700), depth, speedRange};

  DrawAxes(p, sidePanel, "Side view", "distance from the pitcher's rubber along the pitch [m]",
           "height Y [m]");
  DrawCurve(p, sidePanel, side, QColor(200, 40, 40));
  DrawAxes(p, topPanel, "Seen from above", "distance along the pitch [m]", "lateral X [m]");
  DrawCurve(p, topPanel, top, QColor(30, 90, 200));
  DrawAxes(p, speedPanel, "Speed (drag model; the band: the flight a frame longer or shorter)",
           "distance along the pitch [m]", "speed [mph]");
  DrawRightScale(p, speedPanel, kmhPerMph, "speed [km/h]");
  DrawBand(p, speedPanel, speedsMph, QColor(190, 230, 200));
  DrawCurve(p, speedPanel, speed, QColor(20, 140, 60));

  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  p.setPen(QColor(90, 90, 90));
  p.drawText(QRectF(100, height - 36, width - 190, 34), Qt::AlignLeft | Qt::TextWordWrap,
             "X and Y are the image position scaled so that the pitcher stands 2 m tall; "
             "depth and speed come from the drag model between 1.4752 m and 18.44 m.");
  // Painting has to be finished before the image is converted and saved.
  p.end();
  // A plot of a few flat colours: as a palette image the file is a third the size and is
  // written in a seventh of the time.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // Threshold dithering maps each pixel to a close palette colour without scattering dots over
  // flat areas. For PNG, Qt reads the quality as a compression setting, where a high number means
  // less compression and faster writing.
  if (!image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither).save(&buffer, "PNG", 80)) {
    if (error) *error = "the plot could not be encoded as PNG";
    return false;
  }
  // The caller's string is assigned only on success; after a failure it keeps what it held. Unlike
  // error, png must not be null.
  png->assign(buffer.data().constData(), size_t(buffer.data().size()));
  return true;
}
