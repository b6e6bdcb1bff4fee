// The signs in a finished route that the settings cut the flight short or lost the ball on its
// way, on routes laid out by hand in a 320 x 240 frame with the default window and region
// (windows' lower-left pixels in columns 89 to 239 and rows 72 to 191).
#include <gtest/gtest.h>

#include <set>

#include "detect/fit_signs.h"
#include "support/fixtures.h"

namespace {

struct Route {
  int frames;                 // from frame 21 on
  double x, y, dx, dy;        // the first node and the move a frame
  std::set<int> holes = {};   // frames (of 21 ..) without a node
};

MisfitSigns SignsOf(const Route& route) {
  TestWorkspace t;
  t.ws.m_nWidth = 320, t.ws.m_nHeight = 240;
  for (int i = 0; i < route.frames; ++i)
    if (!route.holes.count(21 + i))
      t.ws.tables.vtrNodeInformation.push_back({int32_t(i), float(21 + i), float(route.x + i * route.dx),
                                                float(route.y + i * route.dy)});
  return FindMisfitSigns(t.ws);
}

}  // namespace

TEST(FitSigns, ARouteCutByTheRegionOrFullOfHolesShowsIt) {
  struct Case {
    const char* what;
    Route route;
    bool cut, holes;
    const char* text;
    bool startOutside = false;
  };
  const Case cases[] = {
      {"the sample's route: its next place well inside the region, its release frame outside",
       {14, 100.5, 180, 8.7, -6.5}, false, false, "", true},
      {"the route stops a window above the region's bottom, the ball flying on in the frame",
       {13, 119.5, 161, 9, -6.4}, true, false, "the defaults' route ends at the search region's border"},
      {"past the region's right edge", {12, 140, 150, 10, -1}, true, false,
       "the defaults' route ends at the search region's border"},
      {"the ball leaves the frame where the route ends", {13, 120, 160, 8, -12}, false, false, ""},
      {"three holes in thirteen frames", {13, 110, 180, 8, -6, {23, 26, 30}}, false, true,
       "the defaults' route has no node in 3 of its 13 frames"},
      {"one hole is no sign", {13, 110, 180, 8, -6, {26}}, false, false, ""},
      {"both", {13, 119.5, 161, 9, -6.4, {23, 26, 30}}, true, true,
       "the defaults' route ends at the search region's border and has no node in 3 of its 13 frames"},
      {"a single node", {1, 150, 150, 8, -6}, false, false, ""},
  };
  for (const Case& c : cases) {
    const MisfitSigns signs = SignsOf(c.route);
    EXPECT_EQ(signs.cutByRegion, c.cut) << c.what;
    EXPECT_EQ(signs.ManyFramesWithoutNode(), c.holes) << c.what;
    EXPECT_EQ(signs.Any(), c.cut || c.holes) << c.what;
    EXPECT_EQ(signs.Text(), c.text) << c.what;
    EXPECT_EQ(signs.startOutsideRegion, c.startOutside) << c.what;
    EXPECT_FALSE(signs.cutAtStart) << c.what << ": only a look at the clip tells";
  }
}

TEST(FitSigns, TheRouteIsReadInFrameOrderAndTheRegionAsSet) {
  TestWorkspace t;
  t.ws.m_nWidth = 320, t.ws.m_nHeight = 240;
  // The clip-a route's last two nodes, listed last first: still cut by the default region.
  t.ws.tables.vtrNodeInformation = {{1, 33, 226.5f, 84}, {0, 32, 219.5f, 92}};
  EXPECT_TRUE(FindMisfitSigns(t.ws).cutByRegion);
  // A region that reaches the frame's bottom holds the ball's next place.
  t.ws.m_fSearchRegion.fBottom = 0;
  EXPECT_FALSE(FindMisfitSigns(t.ws).cutByRegion);
}
