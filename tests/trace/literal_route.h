// The route search as first designed: depth first through every forward chain of relations.
// Its cost grows exponentially with the relations, so it lives here only, as the reference the
// fast search is held to (the tests) and measured against (the benchmark).
#pragma once

#include <cstddef>
#include <vector>

#include "trace/trace.h"

struct LiteralRouteSearch {
  const std::vector<RelationRecord>& relations;
  std::vector<size_t> path, best;
  long long runs = 0;  // successor searches made

  // The smallest row after s that continues the path's last row, or relations.size().
  size_t NextRelation(size_t s) const {
    const RelationRecord& p = relations[path.back()];
    for (size_t j = s + 1; j < relations.size(); ++j)
      if (Continues(p, relations[j])) return j;
    return relations.size();
  }

  void Extend() {
    size_t s = path.back();
    for (;;) {
      const size_t e = NextRelation(s);
      ++runs;
      if (e == relations.size()) return;
      path.push_back(e);
      if (path.size() > best.size()) best = path;
      Extend();
      path.pop_back();
      s = e;
    }
  }

  std::vector<RelationRecord> Run() {
    for (size_t i = 0; i < relations.size(); ++i) {
      path = {i};
      Extend();
    }
    std::vector<RelationRecord> route;
    for (size_t i : best) route.push_back(relations[i]);
    return route;
  }
};

inline std::vector<RelationRecord> LiteralRoute(const std::vector<RelationRecord>& relations,
                                                long long* runs = nullptr) {
  LiteralRouteSearch search{relations, {}, {}, 0};
  std::vector<RelationRecord> route = search.Run();
  if (runs) *runs = search.runs;
  return route;
}
