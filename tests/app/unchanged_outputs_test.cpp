// The outputs of `analyze` on the clips the defaults were made for (the sample and its
// variants: 320 x 240, 29.97 fps, a still camera) must not change by a byte when the program
// grows: every feature beyond them is opt-in or a fallback. Each output's SHA-256 is pinned here;
// summary.json and trajectory.png are left out because they carry the run's time and the
// speeds' presentation, which may grow.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include "sample_accuracy.h"

namespace {

struct Pinned {
  const char* variant;
  const char* file;
  const char* sha256;
};

// To refresh after a deliberate change of the defaults' results: run the test, and copy the
// table it prints on a mismatch.
const Pinned kPinned[] = {
#include "unchanged_outputs.inc"
};

const char* const kFiles[] = {"candidate_information.txt", "candidate_relationship.txt", "ball_trajectory.txt",
                              "node_information.txt",      "fine_tune_node.txt",         "spline_coordinate.txt",
                              "ground_coordinate.txt",     "3d_coordinate.txt",          "3d_coordinate.csv",
                              "current_frame.bmp",         "candidate_map.bmp",          "spline.bmp",
                              "result_picture.bmp"};

std::string Sha256(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return "missing";
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace

TEST(UnchangedOutputs, SampleAndItsVariantsByteForByte) {
  struct Variant {
    const char* name;
    SampleOptions options;
  };
  SampleOptions plain, noisy, spare;
  noisy.noise = true;
  spare.staticObject = true;
  std::string table;
  int mismatches = 0;
  for (const Variant& v : {Variant{"sample", plain}, Variant{"noise", noisy}, Variant{"static object", spare}}) {
    TempDir dir;
    const Analysed result = AnalyseSample(v.options, dir);
    EXPECT_EQ(result.code, 0) << v.name;
    for (const char* file : kFiles) {
      const std::string sha = Sha256(dir.File("out/" + std::string(file)));
      table += std::string("{\"") + v.name + "\", \"" + file + "\", \"" + sha + "\"},\n";
      const Pinned* pinned = nullptr;
      for (const Pinned& p : kPinned)
        if (std::string(p.variant) == v.name && std::string(p.file) == file) pinned = &p;
      if (!pinned || sha != pinned->sha256) {
        ++mismatches;
        ADD_FAILURE() << v.name << ": " << file << " changed (" << sha << ")";
      }
    }
  }
  if (mismatches) std::printf("the outputs as they are now (unchanged_outputs.inc):\n%s", table.c_str());
}
