#include "workspace/parameters.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

struct Entry {
  ParameterInfo info;
  void* (*member)(Workspace&);
  // What a new value changes besides its member.
  void (*changed)(Workspace&) = nullptr;
};

// A rate the user gives is the clip's capture rate (a slow-motion clip stored at 30 frames a
// second, say): the stride follows it unless the user chose the stride too.
void FrameRateSet(Workspace& ws) {
  ws.m_strFrameRateOrigin = "overridden";
  if (!ws.m_bFrameStrideSet) ws.m_nFrameStride = StrideForRate(ws.m_fFrameRate);
}
void FrameStrideSet(Workspace& ws) { ws.m_bFrameStrideSet = true; }

// Each entry: the member, then its ParameterInfo fields after the name, kind and settable flag
// (label, meaning, lowest, highest, aboveLowest, spinLowest, spinHighest).
#define SET(kind, m, ...) \
  {{#m, ParameterKind::kind, true, __VA_ARGS__}, [](Workspace& w) -> void* { return &w.m; }}
#define SET_CHANGED(kind, m, changed, ...) \
  {{#m, ParameterKind::kind, true, __VA_ARGS__}, [](Workspace& w) -> void* { return &w.m; }, changed}
#define RO(kind, m) {{#m, ParameterKind::kind, false}, [](Workspace& w) -> void* { return &w.m; }}
#define RECT(record, what)                                                                          \
  SET(Float, record.fTop, "", what ": top edge, a fraction of the frame's height from the bottom", 0, 1), \
  SET(Float, record.fBottom, "", what ": bottom edge, a fraction of the frame's height from the bottom", 0, 1), \
  SET(Float, record.fLeft, "", what ": left edge, a fraction of the frame's width", 0, 1),        \
  SET(Float, record.fRight, "", what ": right edge, a fraction of the frame's width", 0, 1)

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      SET(Int, m_nIntensityThreshold, "Intensity Threshold (color):",
          "a white pixel's mean of R, G and B lies above this", 0, 0, false, 1, 255),
      SET(Int, m_nColorDiffThreshold, "Color Diff Threshold (color):",
          "a white pixel's colour difference, the root of (B-G)^2 + (R-B)^2, lies below this", 0, 0, false, 1, 255),
      SET(Int, m_nCompareThreshold, "Compare Threshold (color):",
          "a detected pixel moved when a colour byte differs from the previous frame's by more than this", 0, 0, false, 1, 255),
      SET(Int, m_nDifferenceThreshold, "Difference Threshold (color):",
          "the fine-tune pass marks pixels that changed by more than this", 0, 0, false, 1, 255),
      SET(Int, m_nSEWidth, "SE Width (pixel):", "width of the morphological filter's element", 1, 100, false, 1, 100),
      SET(Int, m_nSEHeight, "SE Height (pixel):", "height of the morphological filter's element", 1, 100, false, 1,
          100),
      SET(Int, m_nScale, "Scale (%):", "size of the picture shown, in percent of the frame", 1, 1000, false, 1, 100),
      SET(Bool, m_bFineTune, "Fine Tune", "the steps look for the ball near the spline's prediction"),
      SET(Bool, m_bAnalyzeContinuously, "Analyze Continuously", "the window steps and analyses on a timer"),
      SET(Int, m_nSearchWindowSize, "Search Window Size (pixel):",
          "height of the search window around a ball candidate, in pixels", 3, 1000),
      SET(Float, m_fWidthHeightRatio, "Width to Height Ratio (%):",
          "the search window's width divided by its height (the sheet shows it in percent)", 0, 20, true),
      SET(Float, m_fBallWindowRatio, "Baseball to Search Window Ratio (%):",
          "the share of the search window the ball fills (the sheet shows it in percent)", 0, 1),
      RECT(m_fSearchRegion, "the rectangle in which the ball is searched"),
      RECT(m_fPitcherMark, "the pitcher, a vertical line"),
      RECT(m_fCatcherMark, "the catcher, a vertical line"),
      SET(String, m_strPrimary, "Primary:", "the slot the picture shows: Current Frame, Candidate Map, Spline, Result Picture"),
      SET(String, m_strSecondary, "Secondary:", "the slot Copy copies the primary slot into"),
      SET(String, m_strTraceSource, "Source:", "the table the Tracing group shows, clears, imports and exports"),
      SET(String, m_strFilterSource, "Source:", "the slot the filter works on: Candidate Map"),
      SET_CHANGED(Float, m_fFrameRate, FrameRateSet, "",
                  "frames per second the clip was filmed at (set at every open from the clip)", kMinFrameRate,
                  kMaxFrameRate),
      SET_CHANGED(Int, m_nFrameStride, FrameStrideSet, "",
                  "the analysis sees every k-th frame of the clip (set at every open from the rate)", 1,
                  kMaxFrameStride),
      SET(Bool, m_bRefinePositions, "",
          "record a candidate at the centroid of its detected pixels instead of its window's centre"),
      SET(Bool, m_bStabilize, "Stabilize",
          "the camera's motion is taken out of the previous frame before two frames are compared, and the "
          "tables hold positions in the first frame's coordinates"),
      RO(String, m_strFrameRateOrigin),
      RO(Int, m_nFrameNumber), RO(Int, m_nWidth), RO(Int, m_nHeight), RO(Int, m_nMarkerThickness),
      RO(Int, m_nPictureWidth), RO(Int, m_nPictureHeight),
      RO(Bool, m_bVideoOpen), RO(Bool, m_bPlaying), RO(Bool, m_bStepFailed), RO(Bool, m_bPreviousValid),
      RO(Bool, m_bAmendMode), RO(Bool, m_bManualMode), RO(Bool, m_bResultDrawn), RO(Bool, m_bShowingResult),
      RO(Bool, m_bFileDropped), RO(Status, m_hr),
      RO(String, m_strInfo), RO(String, m_strStatus), RO(String, m_szVideoFile), RO(String, m_szBitmapFile),
      RO(String, m_szTextFile), RO(String, m_szStartDir), RO(String, m_strAutomaticCaption),
      RO(String, m_strManualCaption), RO(String, m_strPlayCaption),
  };
  return entries;
}

#undef SET
#undef SET_CHANGED
#undef RO
#undef RECT

const Entry* FindEntry(std::string_view name) {
  for (const Entry& e : Entries())
    if (e.info.name == name) return &e;
  return nullptr;
}

bool InRange(const ParameterInfo& p, double value) {
  if (!p.HasRange()) return true;
  return (p.aboveLowest ? value > p.lowest : value >= p.lowest) && value <= p.highest;
}

std::string OutOfRange(const ParameterInfo& p) { return std::string(p.name) + " must be " + RangeText(p); }

// The member's number as a double, for the range check of the whole workspace.
bool NumberOf(const Entry& e, const Workspace& ws, double* value) {
  void* member = e.member(const_cast<Workspace&>(ws));
  if (e.info.kind == ParameterKind::Int) *value = *static_cast<int*>(member);
  else if (e.info.kind == ParameterKind::Float) *value = *static_cast<float*>(member);
  else return false;
  return true;
}

}  // namespace

const std::vector<ParameterInfo>& Parameters() {
  static const std::vector<ParameterInfo> infos = [] {
    std::vector<ParameterInfo> list;
    for (const Entry& e : Entries()) list.push_back(e.info);
    return list;
  }();
  return infos;
}

const ParameterInfo* FindParameter(std::string_view name) {
  const Entry* e = FindEntry(name);
  return e ? &e->info : nullptr;
}

bool SetParameter(Workspace& ws, std::string_view name, std::string_view value, std::string* error) {
  const Entry* e = FindEntry(name);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!e) return fail("unknown name " + std::string(name));
  if (!e->info.settable) return fail(std::string(name) + " cannot be set");
  void* member = e->member(ws);
  const char* first = value.data();
  const char* last = value.data() + value.size();
  switch (e->info.kind) {
    case ParameterKind::Int: {
      int parsed = 0;
      if (first != last && *first == '+') ++first;
      auto r = std::from_chars(first, last, parsed);
      if (r.ec != std::errc() || r.ptr != last || value.empty())
        return fail("not an integer for " + std::string(name) + ": " + std::string(value));
      if (!InRange(e->info, parsed)) return fail(OutOfRange(e->info));
      *static_cast<int*>(member) = parsed;
      break;
    }
    case ParameterKind::Float: {
      float parsed = 0;
      if (first != last && *first == '+') ++first;
      auto r = std::from_chars(first, last, parsed);
      if (r.ec != std::errc() || r.ptr != last || value.empty() || !std::isfinite(parsed))
        return fail("not a number for " + std::string(name) + ": " + std::string(value));
      if (!InRange(e->info, parsed)) return fail(OutOfRange(e->info));
      *static_cast<float*>(member) = parsed;
      break;
    }
    case ParameterKind::Bool: {
      bool parsed;
      if (value == "1" || value == "true" || value == "TRUE") parsed = true;
      else if (value == "0" || value == "false" || value == "FALSE") parsed = false;
      else return fail("not 0 or 1 for " + std::string(name) + ": " + std::string(value));
      *static_cast<bool*>(member) = parsed;
      break;
    }
    case ParameterKind::String:
      *static_cast<std::string*>(member) = std::string(value);
      break;
    case ParameterKind::Status:
      return fail(std::string(name) + " cannot be set");
  }
  if (e->changed) e->changed(ws);
  return true;
}

bool GetParameter(const Workspace& ws, std::string_view name, std::string* value) {
  const Entry* e = FindEntry(name);
  if (!e) return false;
  void* member = e->member(const_cast<Workspace&>(ws));
  char buffer[64];
  switch (e->info.kind) {
    case ParameterKind::Int: *value = std::to_string(*static_cast<int*>(member)); break;
    case ParameterKind::Float: {
      auto r = std::to_chars(buffer, buffer + sizeof buffer, *static_cast<float*>(member));
      value->assign(buffer, r.ptr);
      break;
    }
    case ParameterKind::Bool: *value = *static_cast<bool*>(member) ? "1" : "0"; break;
    case ParameterKind::String: *value = *static_cast<std::string*>(member); break;
    case ParameterKind::Status:
      std::snprintf(buffer, sizeof buffer, "0x%08X", unsigned(*static_cast<HRESULT*>(member)));
      *value = buffer;
      break;
  }
  return true;
}

std::string RangeText(const ParameterInfo& p) {
  switch (p.kind) {
    case ParameterKind::Bool: return "0 or 1";
    case ParameterKind::String: return "text";
    case ParameterKind::Status: return "";
    case ParameterKind::Int:
    case ParameterKind::Float: break;
  }
  if (!p.HasRange()) return "any";
  char text[96];
  std::snprintf(text, sizeof text, "%s%g to %g", p.aboveLowest ? "above " : "", p.lowest, p.highest);
  return text;
}

bool CheckParameters(const Workspace& ws, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (const Entry& e : Entries()) {
    double value;
    if (e.info.settable && NumberOf(e, ws, &value) && !InRange(e.info, value)) return fail(OutOfRange(e.info));
  }
  const struct {
    const char* name;
    const PositionRect& r;
  } records[] = {{"m_fSearchRegion", ws.m_fSearchRegion},
                 {"m_fPitcherMark", ws.m_fPitcherMark},
                 {"m_fCatcherMark", ws.m_fCatcherMark}};
  for (const auto& rec : records)
    if (rec.r.fBottom > rec.r.fTop || rec.r.fLeft > rec.r.fRight)
      return fail(std::string(rec.name) + " needs fBottom <= fTop and fLeft <= fRight");
  return true;
}
