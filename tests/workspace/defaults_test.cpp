// The workspace right after start-up.
#include <gtest/gtest.h>

#include <bit>

#include "support/fixtures.h"
#include "workspace/commands.h"
#include "workspace/parameters.h"

// Reads the members through GetParameter as text, so a change in how a value is printed fails here
// too. Members that cannot be set, such as m_nFrameNumber, are included.
TEST(Defaults, MembersAfterStartUp) {
  TestWorkspace t;
  const Workspace& ws = t.ws;
  struct Expect {
    const char* name;
    const char* value;
  } const expected[] = {
      {"m_nWidth", "0"}, {"m_nHeight", "0"}, {"m_nFrameNumber", "0"}, {"m_nScale", "80"},
      {"m_nIntensityThreshold", "150"}, {"m_nColorDiffThreshold", "35"}, {"m_nDifferenceThreshold", "50"},
      {"m_nCompareThreshold", "30"}, {"m_nSEWidth", "4"}, {"m_nSEHeight", "4"},
      {"m_nSearchWindowSize", "14"}, {"m_nMarkerThickness", "2"}, {"m_fWidthHeightRatio", "1.5"},
      {"m_fBallWindowRatio", "0.2"}, {"m_strPrimary", "Candidate Map"}, {"m_strSecondary", "Candidate Map"},
      {"m_strFilterSource", "Candidate Map"}, {"m_strTraceSource", "Candidate Information"},
      {"m_strInfo", "<press display in tracing menu>"}, {"m_bFineTune", "0"}, {"m_bVideoOpen", "0"},
      {"m_bResultDrawn", "0"}, {"m_bAmendMode", "0"}, {"m_bManualMode", "0"}, {"m_szVideoFile", ""},
      {"m_strAutomaticCaption", "&Automatic"}, {"m_strManualCaption", "&Manual"},
      {"m_fFrameRate", "29.97"}, {"m_nFrameStride", "1"}, {"m_strFrameRateOrigin", "default"},
      {"m_bRefinePositions", "0"},
  };
  for (const Expect& e : expected) {
    std::string value;
    ASSERT_TRUE(GetParameter(ws, e.name, &value)) << e.name;
    EXPECT_EQ(value, e.value) << e.name;
  }
  for (std::string_view slot : kSlotNames) EXPECT_EQ(FindSlot(t.ws, slot), nullptr) << slot;
  // The cast relies on TableId counting from 0 in the order of kTableNames.
  for (size_t i = 0; i < kTableNames.size(); ++i) EXPECT_EQ(TableRowCount(ws.tables, TableId(i)), 0u);
  EXPECT_EQ(t.ui.status[0], "Ready");
  EXPECT_FALSE(ws.m_szStartDir.empty());
  EXPECT_TRUE(t.ui.boxes.empty());
}

TEST(Defaults, PositionRecordsHaveTheirExactBits) {
  Workspace ws;
  // Compares bit patterns, since the short literals name other floats: 0.1f is 0x3DCCCCCD, three
  // steps below the bottom of the pitcher mark, and 0.35f is 0x3EB33333, one step below that of
  // the catcher mark.
  auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  EXPECT_EQ(bits(ws.m_fPitcherMark.fBottom), 0x3DCCCCD0u);  // not the nearest float to 0.1
  EXPECT_EQ(bits(ws.m_fCatcherMark.fBottom), 0x3EB33334u);  // not the nearest float to 0.35
  EXPECT_EQ(ws.m_fPitcherMark.fTop, 0.62f);
  EXPECT_EQ(ws.m_fPitcherMark.fLeft, 0.25f);
  EXPECT_EQ(ws.m_fPitcherMark.fRight, 0.25f);
  EXPECT_EQ(ws.m_fCatcherMark.fTop, 0.64f);
  EXPECT_EQ(ws.m_fCatcherMark.fLeft, 0.65f);
  EXPECT_EQ(ws.m_fCatcherMark.fRight, 0.65f);
  EXPECT_EQ(ws.m_fSearchRegion.fTop, 0.8f);
  EXPECT_EQ(ws.m_fSearchRegion.fBottom, 0.3f);
  EXPECT_EQ(ws.m_fSearchRegion.fLeft, 0.28f);
  EXPECT_EQ(ws.m_fSearchRegion.fRight, 0.75f);
}

TEST(Parameters, SetAcceptsWhatATypedValueWouldAndRefusesTheRest) {
  Workspace ws;
  std::string error;
  EXPECT_TRUE(SetParameter(ws, "m_nIntensityThreshold", "300", &error));  // spin ranges do not limit
  EXPECT_EQ(ws.m_nIntensityThreshold, 300);
  EXPECT_TRUE(SetParameter(ws, "m_fSearchRegion.fTop", "0.9", &error));
  EXPECT_EQ(ws.m_fSearchRegion.fTop, 0.9f);
  EXPECT_TRUE(SetParameter(ws, "m_bFineTune", "1", &error));
  EXPECT_TRUE(ws.m_bFineTune);
  // Covers a fraction, an empty text and an overflow for an int, a word and nan for a float, a
  // word for a bool, a member that can only be read, an unknown name, rates and strides beyond
  // their limits, and the origin of the rate, which cannot be set directly.
  const char* bad[][2] = {{"m_nScale", "1.5"}, {"m_nScale", ""}, {"m_nScale", "99999999999"},
                          {"m_fWidthHeightRatio", "abc"}, {"m_fWidthHeightRatio", "nan"},
                          {"m_bFineTune", "yes"}, {"m_nFrameNumber", "3"}, {"m_nNoSuchThing", "1"},
                          {"m_fFrameRate", "0"}, {"m_fFrameRate", "-30"}, {"m_fFrameRate", "1e6"},
                          {"m_nFrameStride", "0"}, {"m_nFrameStride", "10001"},
                          {"m_strFrameRateOrigin", "declared"}};
  for (auto& b : bad) EXPECT_FALSE(SetParameter(ws, b[0], b[1], &error)) << b[0] << "=" << b[1];
  // Refused values must leave the members as they were, here at their start-up defaults.
  EXPECT_EQ(ws.m_nScale, 80);
  EXPECT_EQ(ws.m_nFrameNumber, 0);
  EXPECT_EQ(ws.m_fFrameRate, kDefaultFrameRate);
  EXPECT_EQ(ws.m_nFrameStride, 1);
  EXPECT_EQ(ws.m_strFrameRateOrigin, "default");
}

TEST(Parameters, TheStrideIsTheNearestWholeNumberToTheRateOver2997) {
  const struct {
    double fps;
    int stride;
  } cases[] = {{0, 1}, {1, 1}, {25, 1}, {29.97, 1}, {30, 1}, {44, 1}, {45, 2}, {50, 2}, {59.94, 2}, {60, 2},
               {74.925, 3}, {90, 3}, {120, 4}, {240, 8}, {1000, 33}, {1e12, kMaxFrameStride}};
  // The quotient is rounded, with a half going up, and held between 1 and kMaxFrameStride: 44 /
  // 29.97 is 1.47 and gives 1, 45 / 29.97 is 1.502 and gives 2, 74.925 / 29.97 is 2.5 and gives 3,
  // and a rate of 0 is raised to 1.
  for (const auto& c : cases) EXPECT_EQ(StrideForRate(c.fps), c.stride) << c.fps;
  // A rate the user sets derives the stride, until the user sets the stride itself.
  Workspace ws;
  std::string error;
  ASSERT_TRUE(SetParameter(ws, "m_fFrameRate", "120", &error)) << error;
  EXPECT_EQ(ws.m_nFrameStride, 4);
  // Setting the stride marks it as the user's own, even at 1, which is also the default. The rate
  // of 240 would otherwise derive 8.
  ASSERT_TRUE(SetParameter(ws, "m_nFrameStride", "1", &error)) << error;
  ASSERT_TRUE(SetParameter(ws, "m_fFrameRate", "240", &error)) << error;
  EXPECT_EQ(ws.m_nFrameStride, 1);
}

// The registry carries each member's label, range and meaning: the window's spins, the help
// and the range check read the same entries.
TEST(Parameters, TheRegistryGivesLabelsRangesAndMeanings) {
  for (const ParameterInfo& p : Parameters())
    if (p.settable) EXPECT_FALSE(p.meaning.empty()) << p.name;
  const struct {
    const char* name;
    const char* label;
    // The spin limits are not the valid range: m_nIntensityThreshold spins from 1 to 255, yet its
    // range text below is "any".
    int spinLowest, spinHighest;
  } spins[] = {{"m_nIntensityThreshold", "Intensity Threshold (color):", 1, 255},
               {"m_nColorDiffThreshold", "Color Diff Threshold (color):", 1, 255},
               {"m_nCompareThreshold", "Compare Threshold (color):", 1, 255},
               {"m_nDifferenceThreshold", "Difference Threshold (color):", 1, 255},
               {"m_nSEWidth", "SE Width (pixel):", 1, 100},
               {"m_nSEHeight", "SE Height (pixel):", 1, 100},
               {"m_nScale", "Scale (%):", 1, 100}};
  for (const auto& s : spins) {
    const ParameterInfo* p = FindParameter(s.name);
    ASSERT_NE(p, nullptr) << s.name;
    EXPECT_EQ(p->label, s.label);
    EXPECT_EQ(p->spinLowest, s.spinLowest) << s.name;
    EXPECT_EQ(p->spinHighest, s.spinHighest) << s.name;
  }
  // The four forms of the range text: closed at both ends, open at the lower end, no range, and a
  // switch.
  EXPECT_EQ(RangeText(*FindParameter("m_nSearchWindowSize")), "3 to 1000");
  EXPECT_EQ(RangeText(*FindParameter("m_fWidthHeightRatio")), "above 0 to 20");
  EXPECT_EQ(RangeText(*FindParameter("m_nIntensityThreshold")), "any");
  EXPECT_EQ(RangeText(*FindParameter("m_bRefinePositions")), "0 or 1");
}

// The check an analysis makes before it starts: every number in its range, whoever set it,
// and the position records ordered.
TEST(Parameters, CheckRefusesWhatNoClipCanUse) {
  // The changes write the members directly and so bypass the check in SetParameter; that is why
  // CheckParameters has to look at the ranges again.
  const struct {
    void (*change)(Workspace&);
    const char* error;  // "" accepted
  } cases[] = {
      {[](Workspace&) {}, ""},
      {[](Workspace& ws) { ws.m_nIntensityThreshold = 300; }, ""},
      {[](Workspace& ws) { ws.m_nSearchWindowSize = 2; }, "m_nSearchWindowSize must be 3 to 1000"},
      {[](Workspace& ws) { ws.m_fWidthHeightRatio = 0; }, "m_fWidthHeightRatio must be above 0 to 20"},
      {[](Workspace& ws) { ws.m_fBallWindowRatio = 1.5f; }, "m_fBallWindowRatio must be 0 to 1"},
      {[](Workspace& ws) { ws.m_nSEWidth = 101; }, "m_nSEWidth must be 1 to 100"},
      {[](Workspace& ws) { ws.m_fCatcherMark.fLeft = -0.1f; }, "m_fCatcherMark.fLeft must be 0 to 1"},
      {[](Workspace& ws) { ws.m_fSearchRegion.fBottom = 0.9f; },
       "m_fSearchRegion needs fBottom <= fTop and fLeft <= fRight"},
      {[](Workspace& ws) { ws.m_fPitcherMark.fLeft = 0.3f; },
       "m_fPitcherMark needs fBottom <= fTop and fLeft <= fRight"},
  };
  for (const auto& c : cases) {
    // A new workspace for each case, so the one changed member is the only cause of the message.
    // The defaults themselves must pass: the pitcher mark has fLeft and fRight both at 0.25, so
    // the order rule allows equality, and raising fLeft to 0.3 breaks it.
    Workspace ws;
    c.change(ws);
    std::string error;
    // Accepted exactly when no error is expected, and then the message stays empty.
    EXPECT_EQ(CheckParameters(ws, &error), std::string(c.error).empty()) << c.error;
    EXPECT_EQ(error, c.error);
  }
  Workspace ws;
  std::string error;
  EXPECT_FALSE(SetParameter(ws, "m_nSearchWindowSize", "2", &error));
  EXPECT_EQ(error, "m_nSearchWindowSize must be 3 to 1000");
  EXPECT_EQ(ws.m_nSearchWindowSize, 14);
}

// One default per settable member, in the registry: a new workspace has it, and the window's
// initialisation gives it back whatever was set before.
TEST(Parameters, EverySettableMemberTakesItsRegistryDefault) {
  TestWorkspace t;
  std::string error;
  for (const ParameterInfo& p : Parameters()) {
    if (!p.settable) continue;
    std::string fresh;
    ASSERT_TRUE(GetParameter(Workspace(), p.name, &fresh));
    EXPECT_EQ(fresh, DefaultText(p)) << p.name;
    // Another value within the member's range: the middle of it, or 7.
    const double middle = p.HasRange() ? (p.lowest + p.highest) / 2 : 7;
    // For an int, a range of 3 to 1000 has its middle at 501.5, which is cut to 501. A bool takes
    // the opposite of its default.
    const std::string other = p.kind == ParameterKind::String ? "Spline"
                              : p.kind == ParameterKind::Bool ? (fresh == "1" ? "0" : "1")
                              : p.kind == ParameterKind::Int  ? std::to_string(int(middle))
                                                              : std::to_string(middle);
    // If the new text equalled the default, the reset below would prove nothing.
    ASSERT_NE(other, fresh) << p.name;
    ASSERT_TRUE(SetParameter(t.ws, p.name, other, &error)) << error;
  }
  // Each settable member has been given another value by now, so a default read after this comes
  // from the initialisation.
  InitializeWorkspace(t.ws);
  for (const ParameterInfo& p : Parameters()) {
    std::string value;
    ASSERT_TRUE(GetParameter(t.ws, p.name, &value));
    if (p.settable) EXPECT_EQ(value, DefaultText(p)) << p.name;
    else EXPECT_EQ(DefaultText(p), "") << p.name;
  }
  // Setting the rate and the stride in the loop touches these two as well, so the initialisation
  // has to put them back last. A stride flag left over would keep a later rate from deriving the
  // stride.
  EXPECT_EQ(t.ws.m_strFrameRateOrigin, "default") << "set by the rate's own change";
  EXPECT_FALSE(t.ws.m_bFrameStrideSet);
  // The defaults as text: what --help lists and print reads back.
  const char* texts[][2] = {{"m_nIntensityThreshold", "150"}, {"m_fBallWindowRatio", "0.2"},
                            {"m_fPitcherMark.fBottom", "0.100000024"}, {"m_fFrameRate", "29.97"},
                            {"m_bFineTune", "0"}, {"m_strTraceSource", "Candidate Information"}};
  // 0.100000024 carries the nine digits needed to read back the same float; 0.1 would read back as
  // a different one.
  for (auto& [name, text] : texts) EXPECT_EQ(DefaultText(*FindParameter(name)), text) << name;
}
