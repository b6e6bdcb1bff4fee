#include "workspace/parameters.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

struct Entry {
  ParameterInfo info;
  void* (*member)(Workspace&);
  // For a number: the values a clip can use, inclusive (both 0: any value that parses).
  double lowest = 0, highest = 0;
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

#define INT(m) {{#m, ParameterKind::Int, true}, [](Workspace& w) -> void* { return &w.m; }}
#define FLT(m) {{#m, ParameterKind::Float, true}, [](Workspace& w) -> void* { return &w.m; }}
#define FLAG(m) {{#m, ParameterKind::Bool, true}, [](Workspace& w) -> void* { return &w.m; }}
#define STR(m) {{#m, ParameterKind::String, true}, [](Workspace& w) -> void* { return &w.m; }}
#define LIMITED(kind, m, lowest, highest, changed) \
  {{#m, ParameterKind::kind, true}, [](Workspace& w) -> void* { return &w.m; }, lowest, highest, changed}
#define RO(kind, m) {{#m, ParameterKind::kind, false}, [](Workspace& w) -> void* { return &w.m; }}

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = {
      INT(m_nIntensityThreshold), INT(m_nColorDiffThreshold), INT(m_nCompareThreshold),
      INT(m_nDifferenceThreshold), INT(m_nSEWidth), INT(m_nSEHeight), INT(m_nScale),
      FLAG(m_bFineTune), FLAG(m_bAnalyzeContinuously), INT(m_nSearchWindowSize),
      FLT(m_fWidthHeightRatio), FLT(m_fBallWindowRatio),
      FLT(m_fSearchRegion.fTop), FLT(m_fSearchRegion.fBottom), FLT(m_fSearchRegion.fLeft),
      FLT(m_fSearchRegion.fRight),
      FLT(m_fPitcherMark.fTop), FLT(m_fPitcherMark.fBottom), FLT(m_fPitcherMark.fLeft),
      FLT(m_fPitcherMark.fRight),
      FLT(m_fCatcherMark.fTop), FLT(m_fCatcherMark.fBottom), FLT(m_fCatcherMark.fLeft),
      FLT(m_fCatcherMark.fRight),
      STR(m_strPrimary), STR(m_strSecondary), STR(m_strTraceSource), STR(m_strFilterSource),
      LIMITED(Float, m_fFrameRate, kMinFrameRate, kMaxFrameRate, FrameRateSet),
      LIMITED(Int, m_nFrameStride, 1, kMaxFrameStride, FrameStrideSet), FLAG(m_bRefinePositions),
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

#undef INT
#undef FLT
#undef FLAG
#undef STR
#undef RO
#undef LIMITED

const Entry* FindEntry(std::string_view name) {
  for (const Entry& e : Entries())
    if (e.info.name == name) return &e;
  return nullptr;
}

bool InRange(const Entry& e, double value) {
  return (e.lowest == 0 && e.highest == 0) || (value >= e.lowest && value <= e.highest);
}

std::string OutOfRange(const Entry& e) {
  char text[128];
  std::snprintf(text, sizeof text, "%s must be %g to %g", std::string(e.info.name).c_str(), e.lowest, e.highest);
  return text;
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
      if (!InRange(*e, parsed)) return fail(OutOfRange(*e));
      *static_cast<int*>(member) = parsed;
      break;
    }
    case ParameterKind::Float: {
      float parsed = 0;
      if (first != last && *first == '+') ++first;
      auto r = std::from_chars(first, last, parsed);
      if (r.ec != std::errc() || r.ptr != last || value.empty() || !std::isfinite(parsed))
        return fail("not a number for " + std::string(name) + ": " + std::string(value));
      if (!InRange(*e, parsed)) return fail(OutOfRange(*e));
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
