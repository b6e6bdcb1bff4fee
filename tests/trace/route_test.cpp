/*
 * Checks how relation rows are chained into a route and how that route becomes nodes. The rule for
 * two neighbouring rows is tested first, then the search for the longest chain, by hand-written
 * tables and by comparing FindRoute with LiteralRoute on random ones. BuildNodes is then given a
 * fixed route and its candidates. The last tests press the Get Route button, where relations are
 * read from the workspace tables, the trajectory is replaced, and nodes are replaced only if a
 * route was found and its candidates exist.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/fixtures.h"
#include "trace/literal_route.h"
#include "trace/trace.h"
#include "runs/buttons.h"

namespace {

// Floats are compared exactly on purpose: both searches should hand back rows of the same input
// table, so no rounding can come between them.
bool operator==(const RelationRecord& a, const RelationRecord& b) {
  return a.ID == b.ID && a.ID_A == b.ID_A && a.ID_B == b.ID_B && a.Diff == b.Diff && a.VelX == b.VelX &&
         a.VelY == b.VelY;
}

// Reduces rows to their IDs, so a failed comparison prints two short lists of numbers.
std::vector<int> Ids(const std::vector<RelationRecord>& rows) {
  std::vector<int> ids;
  for (const RelationRecord& r : rows) ids.push_back(r.ID);
  return ids;
}

// The frame difference comes last here so that it can default to 1, while the record itself holds
// it fourth, before the velocities. Swapping them in the braces would compile without complaint.
RelationRecord Rel(int id, int a, int b, float vx, float vy, float diff = 1) { return {id, a, b, diff, vx, vy}; }

// Both bounds are inclusive. The acceleration is the length of the velocity change divided by the
// mean of the two frame differences: from (10, 0) to (13, 4) the change is (3, 4), length 5, over
// one frame. A change of 10 with differences 1 and 2 gives 10 / 1.5 = 6.7. The cosine cases change
// by only about 4.5, so the turn alone decides them.
TEST(RouteContinuation, BoundsOfTurnAndAcceleration) {
  const RelationRecord p = Rel(0, 0, 1, 10, 0);
  // |c| = sqrt(81 + 19) = 10 exactly in single precision, so the cosine is 90 / 100 = 0.9f.
  const float y = std::sqrt(19.0f);
  struct Case {
    const char* name;
    RelationRecord c;
    bool continues;
  } cases[] = {
      {"straight on", Rel(1, 1, 2, 10, 0), true},
      {"cosine exactly 0.9f", Rel(1, 1, 2, 9, y), true},
      {"cosine just below 0.9f", Rel(1, 1, 2, 9, y * 1.001f), false},
      {"acceleration exactly 5", Rel(1, 1, 2, 13, 4), true},
      {"acceleration just above 5", Rel(1, 1, 2, 13, 4.001f), false},
      {"a change of 10 over one and two frames (6.7)", Rel(1, 1, 2, 20, 0, 2), false},
      {"a change of 4 over one and three frames (2)", Rel(1, 1, 2, 14, 0, 3), true},
      {"no motion", Rel(1, 1, 2, 0, 0), false},
      {"starts at another candidate", Rel(1, 2, 3, 10, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Continues(p, c.c), c.continues);
  }
  // The earlier row standing still is refused as well, so both sides of the pair are covered.
  EXPECT_FALSE(Continues(Rel(0, 0, 1, 0, 0), Rel(1, 1, 2, 10, 0)));
}

// Ties go to the smaller row at the first place where two chains differ, and a single row is no
// route. In the disjoint case rows 0 and 3 form one chain and rows 1 and 2 the other; both have
// length 2, and the one starting at row 0 wins.
TEST(RouteSearch, PicksTheFirstOfTheLongestChains) {
  struct Case {
    const char* name;
    std::vector<RelationRecord> relations;
    std::vector<int> route;
  } cases[] = {
      {"nothing chains", {Rel(0, 0, 1, 5, 0), Rel(1, 2, 3, 5, 0), Rel(2, 1, 4, -5, 0)}, {}},
      {"two disjoint chains of equal length: the smaller first row",
       {Rel(0, 5, 6, 5, 0), Rel(1, 0, 1, 5, 0), Rel(2, 1, 2, 5, 0), Rel(3, 6, 7, 5, 0)},
       {0, 3}},
      {"one start, two equal branches: the smaller next row",
       {Rel(0, 0, 1, 5, 0), Rel(1, 1, 2, 5, 0), Rel(2, 1, 3, 5, 0)},
       {0, 1}},
      {"a longer chain further down beats a shorter one above",
       {Rel(0, 0, 1, 5, 0), Rel(1, 1, 2, 5, 0), Rel(2, 4, 5, 5, 0), Rel(3, 5, 6, 5, 0), Rel(4, 6, 7, 5, 0)},
       {2, 3, 4}},
      {"the row right after the last one continues it",
       {Rel(0, 0, 1, 5, 0), Rel(1, 1, 2, 5, 0), Rel(2, 2, 3, 5, 0)},
       {0, 1, 2}},
      {"only later rows may follow",
       {Rel(0, 1, 2, 5, 0), Rel(1, 0, 1, 5, 0)},
       {}},
      {"a sharp turn ends the chain",
       {Rel(0, 0, 1, 5, 0), Rel(1, 1, 2, 5, 0), Rel(2, 2, 3, 0, 5)},
       {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both searches face the same written answers, which also anchors LiteralRoute before the
    // random test uses it as the reference.
    EXPECT_EQ(Ids(FindRoute(c.relations)), c.route);
    EXPECT_EQ(Ids(LiteralRoute(c.relations)), c.route);
  }
}

// Relations straight from Relate over a few noisy candidates: chains run through the table in
// its own order, often through the row right after the last one.
std::vector<RelationRecord> RelatedCandidates(std::mt19937& random) {
  std::uniform_int_distribution<int> count(2, 12), perFrame(1, 3), noise(-3, 3);
  std::vector<CandidateRecord> candidates;
  int frame = 1;
  const int n = count(random);
  // Whole frames are added, so the table can end up to two candidates above n. IDs equal the row
  // index, because the size is read before the push.
  while (int(candidates.size()) < n) {
    const int k = perFrame(random);
    for (int i = 0; i < k; ++i)
      candidates.push_back({int(candidates.size()), float(frame), float(8 * frame + noise(random)),
                            float(50 + 2 * frame + noise(random))});
    // Skipping a frame about half the time gives relations that span more than one frame.
    frame += 1 + int(random() % 2);
  }
  return RelateCandidates(candidates, {0.6f, 0.1f, 0.25f, 0.25f}, {0.6f, 0.35f, 0.65f, 0.65f}, 320, 240);
}

// Rows of any order over a handful of candidates, with velocities from a few values, so that
// many chains have equal length and many rows do not continue at all.
std::vector<RelationRecord> ArbitraryRelations(std::mt19937& random) {
  // The pair (5, 0) is listed twice and so drawn twice as often, which makes equal chains
  // likelier. (0, 5) is a right-angle turn from it, and (0, 0) never continues.
  const float velocities[][2] = {{5, 0}, {5, 0.5f}, {6, 0}, {0, 5}, {5, 0}, {0, 0}};
  std::uniform_int_distribution<int> rows(0, 16), candidate(0, 5), velocity(0, 5), diff(1, 2);
  std::vector<RelationRecord> relations;
  const int m = rows(random);
  for (int i = 0; i < m; ++i) {
    const auto& v = velocities[velocity(random)];
    // The row's ID is its index, but its two candidates are drawn freely: they may be equal or run
    // backwards, which the search has to bear.
    relations.push_back(Rel(i, candidate(random), candidate(random), v[0], v[1], float(diff(random))));
  }
  return relations;
}

TEST(RouteSearch, AgreesWithTheDepthFirstSearchOnRandomTables) {
  // A fixed seed repeats the same tables in one build. The standard does not fix the output of the
  // distributions, so another library may draw others; the counts at the end leave wide room for
  // that.
  std::mt19937 random(20240617);
  int routes = 0, empty = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::vector<RelationRecord> relations =
        round % 2 ? RelatedCandidates(random) : ArbitraryRelations(random);
    const std::vector<RelationRecord> expected = LiteralRoute(relations);
    const std::vector<RelationRecord> route = FindRoute(relations);
    // Comparing the IDs first also proves equal lengths, which the element loop below relies on
    // when it indexes both lists.
    ASSERT_EQ(Ids(route), Ids(expected)) << "round " << round;
    for (size_t i = 0; i < route.size(); ++i) ASSERT_TRUE(route[i] == expected[i]);
    (route.empty() ? empty : routes)++;
  }
  // Both kinds of outcome came up often.
  EXPECT_GT(routes, 500);
  // The two counters add up to 3000. Without these bounds a changed generator could yield almost
  // only empty routes, and the agreement would then prove little.
  EXPECT_GT(empty, 500);
}

// Fifty rows in one unbroken chain. Only the order and sign of the reported counts are fixed, so
// the search may change how often it reports.
TEST(RouteSearch, ReportsProgressWithTheEvaluationsSoFar) {
  std::vector<RelationRecord> relations;
  for (int i = 0; i < 50; ++i) relations.push_back(Rel(i, i, i + 1, 5, 0));
  std::vector<long long> seen;
  const auto route = FindRoute(relations, [&](long long n) { seen.push_back(n); });
  EXPECT_EQ(route.size(), 50u);
  ASSERT_FALSE(seen.empty());
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_GT(seen.back(), 0);
}

// Candidates of a three-candidate route: frames 10, 11, 13.
const std::vector<CandidateRecord> kCandidates = {
    {0, 10, 100, 50}, {1, 11, 104, 52}, {2, 13, 112, 55}, {3, 20, 0, 0}};
// Velocities are per frame: from candidate 1 to 2 the move is (8, 3) over two frames, hence (4,
// 1.5). The second row's ID is 3 though it is at index 1, and candidate 3 is in no row, so it must
// not become a node.
const std::vector<RelationRecord> kRoute = {Rel(0, 0, 1, 4, 2), Rel(3, 1, 2, 4, 1.5f, 2)};

// Three candidates become five nodes. The added ends have IDs -1 and 4, outside the candidate
// table's 0 to 3.
TEST(RouteNodes, AnalysisPassAddsExtrapolatedEnds) {
  std::vector<CandidateRecord> nodes;
  ASSERT_TRUE(BuildNodes(kRoute, kCandidates, false, &nodes));
  ASSERT_EQ(nodes.size(), 5u);
  const float frames[] = {8, 10, 11, 13, 15};
  const int ids[] = {-1, 0, 1, 2, 4};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(nodes[size_t(i)].Frame, frames[i]);
    EXPECT_EQ(nodes[size_t(i)].ID, ids[i]);
  }
  // On the line through the first two candidates, two frames before the first ...
  EXPECT_FLOAT_EQ(nodes[0].X, 92);
  // Y grows by 2 per frame between the first two candidates: 50 - 2 * 2 = 46.
  EXPECT_FLOAT_EQ(nodes[0].Y, 46);
  // ... and through the last two, two frames after the last.
  EXPECT_FLOAT_EQ(nodes[4].X, 120);
  // The last two candidates are two frames apart, so the rise of 3 is 1.5 per frame: 55 + 2 * 1.5
  // = 58.
  EXPECT_FLOAT_EQ(nodes[4].Y, 58);
}

TEST(RouteNodes, FineTunePassKeepsTheCandidatesOnly) {
  std::vector<CandidateRecord> nodes;
  ASSERT_TRUE(BuildNodes(kRoute, kCandidates, true, &nodes));
  ASSERT_EQ(nodes.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(nodes[size_t(i)].ID, i);
    EXPECT_EQ(nodes[size_t(i)].Frame, kCandidates[size_t(i)].Frame);
    EXPECT_EQ(nodes[size_t(i)].X, kCandidates[size_t(i)].X);
  }
}

// A slope of Y over X would divide by zero here. Y changes by 4 per frame, so the ends lie at 10 -
// 8 = 2 and 14 + 8 = 22.
TEST(RouteNodes, SameXExtrapolatesStraightUpOrDown) {
  const std::vector<CandidateRecord> candidates = {{0, 4, 60, 10}, {1, 5, 60, 14}};
  std::vector<CandidateRecord> nodes;
  ASSERT_TRUE(BuildNodes({Rel(0, 0, 1, 0, 4)}, candidates, false, &nodes));
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].X, 60);
  EXPECT_EQ(nodes[0].Y, 2);
  EXPECT_EQ(nodes[3].X, 60);
  EXPECT_EQ(nodes[3].Y, 22);
}

// One ID lies above the table and one below it. In the first call row 0 can be resolved and only
// row 1 cannot, so the untouched marker node also shows that no partial result is written.
TEST(RouteNodes, RowsMissingFromTheCandidatesBuildNothing) {
  std::vector<CandidateRecord> nodes = {{9, 9, 9, 9}};
  EXPECT_FALSE(BuildNodes({Rel(0, 0, 1, 4, 2), Rel(1, 1, 7, 4, 2)}, kCandidates, false, &nodes));
  EXPECT_FALSE(BuildNodes({Rel(0, -1, 1, 4, 2)}, kCandidates, true, &nodes));
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].ID, 9);
}

uint32_t g_now = 0;
uint32_t SteppingClock() { return g_now += 30; }

TEST(GetRouteCommand, FillsTrajectoryAndNodes) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  ws.tables.vtrCandidateInformation = kCandidates;
  ws.tables.vtrCandidateRelationship = kRoute;
  // A leftover row, which must be replaced and not appended to.
  ws.tables.vtrBallTrajectory = {Rel(9, 9, 9, 9, 9)};
  FindButton("Get Route")->command(ws);
  EXPECT_EQ(Ids(ws.tables.vtrBallTrajectory), (std::vector<int>{0, 3}));
  EXPECT_EQ(ws.tables.vtrNodeInformation.size(), 5u);
  ws.m_bFineTune = true;
  FindButton("Get Route")->command(ws);
  EXPECT_EQ(ws.tables.vtrNodeInformation.size(), 3u);
}

TEST(GetRouteCommand, NoRouteEmptiesTrajectoryAndKeepsNodes) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  const std::vector<CandidateRecord> nodes = {{0, 3, 4, 5}, {1, 4, 5, 6}};
  ws.tables.vtrCandidateInformation = kCandidates;
  ws.tables.vtrNodeInformation = nodes;
  ws.tables.vtrBallTrajectory = {Rel(9, 9, 9, 9, 9)};
  // An empty table and a lone row both count as no route.
  for (auto relations : {std::vector<RelationRecord>{}, std::vector<RelationRecord>{Rel(0, 0, 1, 4, 2)}}) {
    ws.tables.vtrCandidateRelationship = relations;
    FindButton("Get Route")->command(ws);
    EXPECT_TRUE(ws.tables.vtrBallTrajectory.empty());
    ASSERT_EQ(ws.tables.vtrNodeInformation.size(), 2u);
    EXPECT_EQ(ws.tables.vtrNodeInformation[1].Frame, 4);
  }
}

TEST(GetRouteCommand, ImportedRowsNamingNoCandidateKeepTheNodes) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  ws.tables.vtrCandidateInformation = {{0, 1, 1, 1}};
  ws.tables.vtrNodeInformation = {{0, 3, 4, 5}};
  // The rows chain through 40 with equal velocities, so the search finds a route without looking
  // at the candidates. Building nodes then fails on 40 and -3, which is why the trajectory is
  // filled while the old node stays.
  ws.tables.vtrCandidateRelationship = {Rel(0, 0, 40, 5, 0), Rel(1, 40, -3, 5, 0)};
  FindButton("Get Route")->command(ws);
  EXPECT_EQ(ws.tables.vtrBallTrajectory.size(), 2u);
  ASSERT_EQ(ws.tables.vtrNodeInformation.size(), 1u);
  EXPECT_EQ(ws.tables.vtrNodeInformation[0].Frame, 3);
}

// Three steps of the clock make 90 ms, short of the 100 needed, and the fourth makes 120.
TEST(GetRouteCommand, ProgressTextAtMostEvery100Milliseconds) {
  TestWorkspace t;
  Workspace& ws = t.ws;
  t.ui.logStatus = true;
  g_now = 0;
  ws.clock = SteppingClock;  // 30 ms per reading
  for (int i = 0; i < 40; ++i) ws.tables.vtrCandidateRelationship.push_back(Rel(i, i, i + 1, 5, 0));
  FindButton("Get Route")->command(ws);
  int texts = 0;
  long long previous = -1;
  for (const std::string& text : t.ui.statusLog) {
    long long runs = -1;
    ASSERT_EQ(std::sscanf(text.c_str(), "Getting Route (Run %lld)", &runs), 1) << text;
    EXPECT_GT(runs, previous);
    previous = runs;
    ++texts;
  }
  // 40 readings 30 ms apart: a text at every fourth one.
  EXPECT_EQ(texts, 10);
  // The last progress text stays as the status; no closing text follows it.
  EXPECT_EQ(ws.m_strStatus, t.ui.statusLog.back());
}

}  // namespace
