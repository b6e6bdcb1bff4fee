/*
 * Maps member names to typed slots of a Workspace and lets text read, change, check and reset them
 * through one table built on first use. A change goes through SetParameter, which parses,
 * range-checks and stores the value, runs the row's hook and then records the origin "set".
 * FitParameter builds on that and relabels the origin "fitted", and ForgetFittedSettings uses that
 * label to find what to undo. SetDefaults writes the members directly, so neither hooks nor
 * origins are touched. CheckParameters repeats the range checks on the stored values and adds the
 * order of the rectangles' edges.
 */
#include "workspace/parameters.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <utility>

namespace {

// One row of the table. The accessor returns an untyped pointer, so info.kind alone tells the
// casts below what lies behind it: a kind that disagrees with the member's type would compile and
// then read or write the wrong type.
struct Entry {
  ParameterInfo info;
  // Takes the workspace as an argument, so the same row serves any instance, including the fresh
  // one SettingsChanged compares with.
  void* (*member)(Workspace&);
  // What a new value changes besides its member.
  void (*changed)(Workspace&) = nullptr;
};

// A rate the user gives is the clip's capture rate (a slow-motion clip stored at 30 frames a
// second, say): the stride follows it unless the user chose the stride too.
void FrameRateSet(Workspace& ws) {
  // Runs after SetParameter has stored the new rate, which the stride below is computed from.
  ws.m_strFrameRateOrigin = "overridden";
  // Writes the stride directly, not through SetParameter, so its flag stays false and a later rate
  // change can move it again.
  if (!ws.m_bFrameStrideSet) ws.m_nFrameStride = StrideForRate(ws.m_fFrameRate);
}
// Runs for a fitted stride too, since FitParameter goes through SetParameter; that is why
// ForgetFittedSettings has to clear the flag again.
void FrameStrideSet(Workspace& ws) { ws.m_bFrameStrideSet = true; }

// A default is written as a value of its member's own type (a text member's as a literal): one
// of another type, or one left out, does not compile.
template <class Member, class Literal>
constexpr ParameterDefault DefaultOf(Literal value) {
  // The branch not taken is discarded at compile time, so the conversion to double is never
  // attempted on a text literal. The text is kept as a view, which is valid because a literal
  // lives as long as the program.
  if constexpr (std::is_same_v<Member, std::string>) {
    static_assert(std::is_same_v<Literal, const char*>, "a text member's default is a literal");
    return {0, value};
  } else {
    // A double holds every int and float exactly, so casting the stored number back gives the same
    // bits.
    static_assert(std::is_same_v<Literal, Member>, "a default has its member's type");
    return {double(value), ""};
  }
}
#define MEMBER_TYPE(m) std::remove_cvref_t<decltype(std::declval<Workspace&>().m)>

// Each entry: the member and its default, then its ParameterInfo fields after the name, kind,
// settable flag and default (label, meaning, lowest, highest, aboveLowest, spinLowest,
// spinHighest).
#define SET(kind, m, initial, ...)                                                               \
  {{#m, ParameterKind::kind, true, DefaultOf<MEMBER_TYPE(m)>(initial), __VA_ARGS__},           \
   [](Workspace& w) -> void* { return &w.m; }}
#define SET_CHANGED(kind, m, initial, changed, ...)                                              \
  {{#m, ParameterKind::kind, true, DefaultOf<MEMBER_TYPE(m)>(initial), __VA_ARGS__},           \
   [](Workspace& w) -> void* { return &w.m; }, changed}
// Stops after the settable flag, so a read-only row has no default, label or range.
#define RO(kind, m) {{#m, ParameterKind::kind, false}, [](Workspace& w) -> void* { return &w.m; }}
// Expands to four rows named like m_fSearchRegion.fTop. DefaultRecord and RecordEdgeName rely on
// that spelling: record, dot, edge.
#define RECT(record, what, top, bottom, left, right)                                                     \
  SET(Float, record.fTop, top, "", what ": top edge, a fraction of the frame's height from the bottom", 0, 1), \
  SET(Float, record.fBottom, bottom, "", what ": bottom edge, a fraction of the frame's height from the bottom", 0, 1), \
  SET(Float, record.fLeft, left, "", what ": left edge, a fraction of the frame's width", 0, 1),                \
  SET(Float, record.fRight, right, "", what ": right edge, a fraction of the frame's width", 0, 1)

// Built on the first call and not modified afterwards, so pointers to its rows stay valid. Row
// order is the order of Parameters() and decides which out-of-range value CheckParameters reports
// first.
const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      SET(Int, m_nIntensityThreshold, 150, "Intensity Threshold (color):",
          "a white pixel's mean of R, G and B lies above this", 0, 0, false, 1, 255),
      SET(Int, m_nColorDiffThreshold, 35, "Color Diff Threshold (color):",
          "a white pixel's colour difference, the root of (B-G)^2 + (R-B)^2, lies below this", 0, 0, false, 1, 255),
      SET(Int, m_nCompareThreshold, 30, "Compare Threshold (color):",
          "a detected pixel moved when a colour byte differs from the previous frame's by more than this", 0, 0, false, 1, 255),
      SET(Int, m_nDifferenceThreshold, 50, "Difference Threshold (color):",
          "the fine-tune pass marks pixels that changed by more than this", 0, 0, false, 1, 255),
      SET(Int, m_nSEWidth, 4, "SE Width (pixel):", "width of the morphological filter's element", 1, 100, false, 1, 100),
      SET(Int, m_nSEHeight, 4, "SE Height (pixel):", "height of the morphological filter's element", 1, 100, false, 1,
          100),
      SET(Int, m_nScale, 80, "Scale (%):", "size of the picture shown, in percent of the frame", 1, 1000, false, 1, 100),
      SET(Bool, m_bFineTune, false, "Fine Tune", "the steps look for the ball near the spline's prediction"),
      SET(Bool, m_bAnalyzeContinuously, false, "Analyze Continuously", "the window steps and analyses on a timer"),
      SET(Int, m_nSearchWindowSize, 14, "Search Window Size (pixel):",
          "height of the search window around a ball candidate, in pixels", 3, 1000),
      SET(Float, m_fWidthHeightRatio, 1.5f, "Width to Height Ratio (%):",
          "the search window's width divided by its height (the sheet shows it in percent)", 0, 20, true),
      SET(Float, m_fBallWindowRatio, 0.2f, "Baseball to Search Window Ratio (%):",
          "the share of the search window the ball fills (the sheet shows it in percent)", 0, 1),
      RECT(m_fSearchRegion, "the rectangle in which the ball is searched", 0.8f, 0.3f, 0.28f, 0.75f),
      // Two bottoms are not the nearest floats to 0.1 and 0.35, bit for bit: truncated products
      // with the frame size depend on that.
      RECT(m_fPitcherMark, "the pitcher, a vertical line", 0.62f, std::bit_cast<float>(0x3DCCCCD0u), 0.25f, 0.25f),
      RECT(m_fCatcherMark, "the catcher, a vertical line", 0.64f, std::bit_cast<float>(0x3EB33334u), 0.65f, 0.65f),
      SET(String, m_strPrimary, "Candidate Map", "Primary:", "the slot the picture shows: Current Frame, Candidate Map, Spline, Result Picture"),
      SET(String, m_strSecondary, "Candidate Map", "Secondary:", "the slot Copy copies the primary slot into"),
      SET(String, m_strTraceSource, "Candidate Information", "Source:", "the table the Tracing group shows, clears, imports and exports"),
      SET(String, m_strFilterSource, "Candidate Map", "Source:", "the slot the filter works on: Candidate Map"),
      SET_CHANGED(Float, m_fFrameRate, kDefaultFrameRate, FrameRateSet, "",
                  "frames per second the clip was filmed at (set at every open from the clip)", kMinFrameRate,
                  kMaxFrameRate),
      SET_CHANGED(Int, m_nFrameStride, 1, FrameStrideSet, "",
                  "the analysis sees every k-th frame of the clip (set at every open from the rate)", 1,
                  kMaxFrameStride),
      SET(Bool, m_bRefinePositions, false, "",
          "record a candidate at the centroid of its detected pixels instead of its window's centre"),
      SET(Bool, m_bFindMovingBright, false, "",
          "besides the white pixels, the analysis marks the bright ones that brightened clearly since the "
          "frame before (a ball over the pale stands, the sky or a white shirt, or of a few pixels)"),
      SET(Bool, m_bTimedFlight3D, false, "",
          "Get 3D puts the release and the plate at the moments Time Flight estimated"),
      SET(Float, m_fMotionScale, 1.0f, "",
          "multiplies the relation's speed limit (30 px per frame) and the route's limit on the change of "
          "motion (5 px per frame per frame)", 0.01, 100),
      SET(Bool, m_bStabilize, false, "Stabilize",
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
#undef MEMBER_TYPE

// Compares the whole name, case included; an unknown name gives null.
const Entry* FindEntry(std::string_view name) {
  for (const Entry& e : Entries())
    if (e.info.name == name) return &e;
  return nullptr;
}

// With aboveLowest the lower bound is excluded: for m_fWidthHeightRatio, 0 is refused while 20 is
// accepted. A NaN fails the comparisons, so a parameter with a range refuses it.
bool InRange(const ParameterInfo& p, double value) {
  if (!p.HasRange()) return true;
  return (p.aboveLowest ? value > p.lowest : value >= p.lowest) && value <= p.highest;
}

// For m_nScale this reads "m_nScale must be 1 to 1000".
std::string OutOfRange(const ParameterInfo& p) { return std::string(p.name) + " must be " + RangeText(p); }

// The member's number as a double, for the range check of the whole workspace.
bool NumberOf(const Entry& e, const Workspace& ws, double* value) {
  // The accessor takes a non-const workspace; the cast is sound here because the member is only
  // read.
  void* member = e.member(const_cast<Workspace&>(ws));
  if (e.info.kind == ParameterKind::Int) *value = *static_cast<int*>(member);
  else if (e.info.kind == ParameterKind::Float) *value = *static_cast<float*>(member);
  else return false;
  return true;
}

}  // namespace

// Copies the descriptions out of the table once, leaving accessors and hooks private to this code.
// FindParameter points into the table itself, so its pointers are not addresses within this list.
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

// Each check comes before the store, so a false return leaves the workspace as it was. error may
// be null when the caller does not need the reason.
bool SetParameter(Workspace& ws, std::string_view name, std::string_view value, std::string* error) {
  const Entry* e = FindEntry(name);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Must precede the uses of e below, which is null for an unknown name.
  if (!e) return fail("unknown name " + std::string(name));
  if (!e->info.settable) return fail(std::string(name) + " cannot be set");
  void* member = e->member(ws);
  const char* first = value.data();
  const char* last = value.data() + value.size();
  switch (e->info.kind) {
    case ParameterKind::Int: {
      int parsed = 0;
      // from_chars does not accept a leading plus, so it is skipped by hand: "+5" gives 5, while
      // "+" alone leaves nothing to parse and fails.
      if (first != last && *first == '+') ++first;
      auto r = std::from_chars(first, last, parsed);
      // Parsing must use up the whole text: "80.5" stops at the point and is refused, as is a
      // number too large for an int.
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
      // from_chars also reads "inf" and "nan", so finiteness is tested separately. Parsing
      // straight to float, without a double in between, lets text from MemberText come back as the
      // same bits.
      if (r.ec != std::errc() || r.ptr != last || value.empty() || !std::isfinite(parsed))
        return fail("not a number for " + std::string(name) + ": " + std::string(value));
      if (!InRange(e->info, parsed)) return fail(OutOfRange(e->info));
      *static_cast<float*>(member) = parsed;
      break;
    }
    case ParameterKind::Bool: {
      bool parsed;
      // Only these exact spellings count; "True" is refused.
      if (value == "1" || value == "true" || value == "TRUE") parsed = true;
      else if (value == "0" || value == "false" || value == "FALSE") parsed = false;
      else return fail("not 0 or 1 for " + std::string(name) + ": " + std::string(value));
      *static_cast<bool*>(member) = parsed;
      break;
    }
    // Any text is accepted, the empty one included; slot and table names are not checked here.
    case ParameterKind::String:
      *static_cast<std::string*>(member) = std::string(value);
      break;
    case ParameterKind::Status:
      return fail(std::string(name) + " cannot be set");
  }
  // Comes after the store because FrameRateSet reads the new rate from the workspace.
  if (e->changed) e->changed(ws);
  // Recorded even when the value equals the default, so setting a default by hand still keeps
  // FitParameter away from the member.
  ws.m_settingOrigins[std::string(name)] = "set";
  return true;
}

namespace {

// The pointer must address an object of exactly the type kind names.
std::string MemberText(ParameterKind kind, const void* member) {
  char buffer[64];
  switch (kind) {
    case ParameterKind::Int: return std::to_string(*static_cast<const int*>(member));
    case ParameterKind::Float: {
      // Gives the shortest text that reads back as the same float: 1.5f becomes "1.5", and the
      // pitcher's bottom edge, a little off 0.1, becomes "0.100000024".
      auto r = std::to_chars(buffer, buffer + sizeof buffer, *static_cast<const float*>(member));
      return std::string(buffer, r.ptr);
    }
    case ParameterKind::Bool: return *static_cast<const bool*>(member) ? "1" : "0";
    case ParameterKind::String: return *static_cast<const std::string*>(member);
    case ParameterKind::Status:
      // The unsigned conversion shows a negative code as its bit pattern: -2147467259 prints as
      // 0x80004005.
      std::snprintf(buffer, sizeof buffer, "0x%08X", unsigned(*static_cast<const HRESULT*>(member)));
      return buffer;
  }
  return "";
}

}  // namespace

// Looks the name up without inserting it; a member with no recorded origin counts as not set by
// the user.
bool SetByUser(const Workspace& ws, std::string_view name) {
  const auto it = ws.m_settingOrigins.find(std::string(name));
  return it != ws.m_settingOrigins.end() && it->second == "set";
}

bool FitParameter(Workspace& ws, std::string_view name, std::string_view value, std::string* error) {
  // Has to be asked before SetParameter runs, because that call itself records "set".
  if (SetByUser(ws, name)) {
    if (error) *error = std::string(name) + " was set by the user";
    return false;
  }
  if (!SetParameter(ws, name, value, error)) return false;
  // Replaces the "set" that SetParameter has just recorded; otherwise the fit would pass for the
  // user's choice and could not be fitted again or forgotten.
  ws.m_settingOrigins[std::string(name)] = "fitted";
  ws.m_strFittedClip = ws.m_szVideoFile;
  return true;
}

std::vector<std::string> ForgetFittedSettings(Workspace& ws) {
  std::vector<std::string> reset;
  // SetParameter writes to this same map during the loop, but only to a key already in it, so the
  // iteration stays valid. Erasing waits for the second loop, since removing the current element
  // here would invalidate the iterator.
  for (const auto& [name, origin] : ws.m_settingOrigins) {
    const ParameterInfo* info = origin == "fitted" ? FindParameter(name) : nullptr;
    if (info && SetParameter(ws, name, DefaultText(*info), nullptr)) reset.push_back(name);
  }
  for (const std::string& name : reset) ws.m_settingOrigins.erase(name);
  // Resetting the stride stored its plain default of 1 and its hook marked it as chosen. Both are
  // undone here: the flag is cleared and the stride is derived from the current rate.
  if (std::find(reset.begin(), reset.end(), "m_nFrameStride") != reset.end()) {
    ws.m_bFrameStrideSet = false;
    ws.m_nFrameStride = StrideForRate(ws.m_fFrameRate);
  }
  ws.m_strFittedClip.clear();
  return reset;
}

// A member the user set to its default value is left out, since only differing values are listed.
std::vector<SettingChange> SettingsChanged(const Workspace& ws) {
  Workspace defaults;
  std::vector<SettingChange> changes;
  for (const Entry& e : Entries()) {
    const ParameterKind kind = e.info.kind;
    const std::string name(e.info.name);
    if (!e.info.settable || kind == ParameterKind::String || kind == ParameterKind::Status) continue;
    // The pass flags are the run's state, not settings of the analysis.
    if (name == "m_bFineTune" || name == "m_bAnalyzeContinuously" || name == "m_fFrameRate") continue;
    // Values are compared as text, which for floats distinguishes any two different finite values,
    // so a difference in the last bit is listed.
    std::string value, original;
    GetParameter(ws, name, &value);
    GetParameter(defaults, name, &original);
    if (value == original) continue;
    const auto it = ws.m_settingOrigins.find(name);
    // A changed value with no recorded origin is reported as "clip", as happens when the stride
    // was derived from the rate.
    changes.push_back({name, value, it != ws.m_settingOrigins.end() ? it->second : "clip"});
  }
  return changes;
}

// Works for read-only members too. An unknown name returns false and leaves value untouched.
bool GetParameter(const Workspace& ws, std::string_view name, std::string* value) {
  const Entry* e = FindEntry(name);
  if (!e) return false;
  *value = MemberText(e->info.kind, e->member(const_cast<Workspace&>(ws)));
  return true;
}

// Leaves m_settingOrigins, m_bFrameStrideSet and m_strFrameRateOrigin as they are, because it
// bypasses SetParameter.
void SetDefaults(Workspace& ws) {
  for (const Entry& e : Entries()) {
    if (!e.info.settable) continue;
    void* member = e.member(ws);
    const ParameterDefault& initial = e.info.initial;
    switch (e.info.kind) {
      case ParameterKind::Int: *static_cast<int*>(member) = int(initial.number); break;
      case ParameterKind::Float: *static_cast<float*>(member) = float(initial.number); break;
      case ParameterKind::Bool: *static_cast<bool*>(member) = initial.number != 0; break;
      case ParameterKind::String: *static_cast<std::string*>(member) = std::string(initial.text); break;
      case ParameterKind::Status: break;
    }
  }
}

std::string DefaultText(const ParameterInfo& info) {
  if (!info.settable) return "";
  const int i = int(info.initial.number);
  // The number is narrowed to the member's type before printing: 0.2f held as a double is about
  // 0.200000003, yet as a float it prints as "0.2".
  const float f = float(info.initial.number);
  const bool b = info.initial.number != 0;
  const std::string text(info.initial.text);
  switch (info.kind) {
    case ParameterKind::Int: return MemberText(info.kind, &i);
    case ParameterKind::Float: return MemberText(info.kind, &f);
    case ParameterKind::Bool: return MemberText(info.kind, &b);
    case ParameterKind::String: return text;
    case ParameterKind::Status: break;
  }
  return "";
}

namespace {

// The record must be one that RECT put in the table, as the lookup result is used without a null
// test.
PositionRect DefaultRecord(const std::string& record) {
  auto edge = [&](const char* name) { return float(FindParameter(record + name)->initial.number); };
  return {edge(".fTop"), edge(".fBottom"), edge(".fLeft"), edge(".fRight")};
}

}  // namespace

PositionRect DefaultPitcherMark() { return DefaultRecord("m_fPitcherMark"); }
PositionRect DefaultCatcherMark() { return DefaultRecord("m_fCatcherMark"); }
PositionRect DefaultSearchRegion() { return DefaultRecord("m_fSearchRegion"); }

// The prefixes include the dot, so "m_fCatcherMark.fLeft" gives "Catcher mark, left edge" while
// "m_fCatcherMark" alone gives "".
std::string RecordEdgeName(std::string_view name) {
  const struct {
    std::string_view prefix, name;
  } records[] = {{"m_fSearchRegion.", "Search region"}, {"m_fPitcherMark.", "Pitcher mark"},
                 {"m_fCatcherMark.", "Catcher mark"}};
  const struct {
    std::string_view member, name;
  } edges[] = {{"fTop", "top edge"}, {"fBottom", "bottom edge"}, {"fLeft", "left edge"}, {"fRight", "right edge"}};
  for (const auto& r : records) {
    // substr shortens the count for a name shorter than the prefix, so such a name just fails to
    // match. Past this test the name is at least as long as the prefix, which keeps the next
    // substr within bounds.
    if (name.substr(0, r.prefix.size()) != r.prefix) continue;
    for (const auto& e : edges)
      if (name.substr(r.prefix.size()) == e.member) return std::string(r.name) + ", " + std::string(e.name);
  }
  return "";
}

std::string RangeText(const ParameterInfo& p) {
  // Flags and texts are answered before the range test, because they carry no bounds and would
  // otherwise read "any".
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

// Stops at the first failure, with ranges checked before edge order. SetParameter sees one edge at
// a time and cannot judge a rectangle, so the order is tested only here.
bool CheckParameters(const Workspace& ws, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (const Entry& e : Entries()) {
    double value;
    // NumberOf returns false for flags and texts, which skips them before value is read.
    if (e.info.settable && NumberOf(e, ws, &value) && !InRange(e.info, value)) return fail(OutOfRange(e.info));
  }
  const struct {
    const char* name;
    const PositionRect& r;
  } records[] = {{"m_fSearchRegion", ws.m_fSearchRegion},
                 {"m_fPitcherMark", ws.m_fPitcherMark},
                 {"m_fCatcherMark", ws.m_fCatcherMark}};
  // Vertical edges are fractions from the bottom, so the top is the larger number, as in the
  // search region's 0.8 over 0.3. Equal edges pass: both marks default to the same left and right.
  for (const auto& rec : records)
    if (rec.r.fBottom > rec.r.fTop || rec.r.fLeft > rec.r.fRight)
      return fail(std::string(rec.name) + " needs fBottom <= fTop and fLeft <= fRight");
  return true;
}
