// The table text and the table text files.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>

#include "support/fixtures.h"
#include "workspace/commands.h"

namespace {

// Checks the text form of the tracking tables in both directions. TableText gives the text for
// display with CR LF line ends, TableFileText the same content for a file with CR CR LF, and
// ImportTableText parses such a file into the table it is asked for, returning kImported,
// kOtherTable or kFormatError. Two decimals are all that survives a trip through the text, so the
// sample rows include values that must be rounded, and the round trip is compared with rounded
// values rather than the originals.
TrackingTables SampleTables() {
  TrackingTables t;
  t.vtrCandidateInformation = {{0, 12, 100.5f, 80.25f}, {1, 13, -3.125f, 1e6f}};
  t.vtrNodeInformation = {{-1, 10, 90, 70}};
  t.vtrFineTuneNode = {{0, 14, 1.005f, 2.994f}};
  t.vtrCandidateRelationship = {{0, 0, 1, 1, 13.333333f, -2.5f}};
  t.vtrBallTrajectory = {{3, 4, 5, 2, 0.1f, 0.2f}};
  t.vtrSplineCoordinate = {{1.5f, 2.5f, 12.05f}};
  t.vtrGroundCoordinate = {{81.4752f, 24, 12}};
  t.vtr3DCoordinate = {{2, 0.5f, 1.4752f, 0}, {2.1f, 0.6f, 18.44f, 500}};
  return t;
}

// Works in double so the scaling adds no float error: 13.333333 becomes 1333.3333, rounds to 1333
// and returns the float nearest to 13.33, the same value that parsing "13.33" gives.
float Round2(float v) { return float(std::round(double(v) * 100) / 100); }

}  // namespace

// An empty table still yields its name, the column line and a blank line, which the import needs.
// The name must match in letter case too; an unknown one gives an empty text, not an error.
TEST(TableText, EmptyThreeDCoordinateFileIsExactlyTheHeader) {
  TrackingTables t;
  EXPECT_EQ(TableFileText(t, "3D Coordinate"), "3D Coordinate:\r\r\n[X]\t[Y]\t[Z]\t[mSec]\r\r\n\r\r\n");
  EXPECT_EQ(TableText(t, "3D Coordinate"), "3D Coordinate:\r\n[X]\t[Y]\t[Z]\t[mSec]\r\n\r\n");
  EXPECT_EQ(TableText(t, "3d coordinate"), "");
}

// IDs and mSec print as whole numbers, while Frame gets two decimals like the coordinates. A value
// of -3.125 is exact in binary, so it is a true tie and printf rounds it to the even digit, -3.12;
// 1.4752 simply becomes 1.48.
TEST(TableText, RowsUseTwoDecimalsAndTabs) {
  const TrackingTables t = SampleTables();
  EXPECT_EQ(TableText(t, "Candidate Information"),
            "Candidate Information:\r\n[ID]\t[Frame]\t[X]\t[Y]\r\n\r\n"
            "0\t12.00\t100.50\t80.25\r\n1\t13.00\t-3.12\t1000000.00\r\n");
  EXPECT_EQ(TableText(t, "Candidate Relationship"),
            "Candidate Relationship:\r\n[ID]\t[ID_A]\t[ID_B]\t[Diff]\t[VelX]\t[VelY]\r\n\r\n"
            "0\t0\t1\t1.00\t13.33\t-2.50\r\n");
  EXPECT_EQ(TableText(t, "3D Coordinate"),
            "3D Coordinate:\r\n[X]\t[Y]\t[Z]\t[mSec]\r\n\r\n2.00\t0.50\t1.48\t0\r\n2.10\t0.60\t18.44\t500\r\n");
}

TEST(TableText, NumbersIgnoreTheProcessLocale) {
  // A German locale writes "1,50" through printf; build one when none is installed.
  const char* used = "de_DE.UTF-8";
  TempDir dir;
  // setlocale returns null when the locale is not installed. One is then compiled into the
  // temporary folder, and LOCPATH makes the C library look there on the second try.
  if (!std::setlocale(LC_NUMERIC, used)) {
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + dir.File("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) setenv("LOCPATH", dir.path().c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, used)) GTEST_SKIP() << "no locale with a decimal comma";
  }
  // Format follows the process locale, so the comma proves that the checks below really run under
  // a decimal comma.
  ASSERT_EQ(Format("%.2f", 1.5), "1,50") << "the locale is not in effect";
  TrackingTables t = SampleTables();
  const std::string text = TableText(t, "Spline Coordinate");
  TrackingTables back;
  const int result = ImportTableText(back, "Spline Coordinate", TableFileText(t, "Spline Coordinate"));
  // Both conversions are done by now. The locale belongs to the whole process, and a failing
  // ASSERT below would leave the test before a later reset.
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(text.find(','), std::string::npos) << used;
  EXPECT_EQ(result, kImported);
  ASSERT_EQ(back.vtrSplineCoordinate.size(), 1u);
  EXPECT_EQ(back.vtrSplineCoordinate[0].X, 1.5f);
}

// All tables are imported into one object before any is compared, so an import that disturbed
// another table would show up here too.
TEST(TableImport, ExportThenImportRestoresEveryTableRoundedToTwoDecimals) {
  const TrackingTables original = SampleTables();
  TrackingTables back;
  for (std::string_view name : kTableNames)
    ASSERT_EQ(ImportTableText(back, name, TableFileText(original, name)), kImported) << name;
  for (std::string_view name : kTableNames) EXPECT_EQ(TableText(back, name), TableText(original, name)) << name;
  EXPECT_EQ(back.vtrCandidateRelationship[0].VelX, Round2(13.333333f));
  EXPECT_EQ(back.vtrFineTuneNode[0].X, 1.0f);  // 1.005f is 1.00499999... in binary
  EXPECT_EQ(back.vtr3DCoordinate[1].mSec, 500);
}

// A file is a tag line ending at the colon, two lines that are skipped whatever they hold, then
// numbers separated by any white space. Line ends do not delimit records: twelve numbers on one
// line make three rows of four. An import replaces the old rows, and a file refused for any
// reason, even in its last record, leaves them as they were.
TEST(TableImport, HeaderAndLayoutCases) {
  const std::string header = "Node Information:\n[ID]\t[Frame]\t[X]\t[Y]\n\n";
  struct Case {
    const char* what;
    std::string file;
    int result;
    size_t rows;  // rows afterwards; the table starts with one row
  } const cases[] = {
      {"LF line ends", header + "0\t1.00\t2.00\t3.00\n5\t6\t7\t8\n", kImported, 2},
      {"CR LF line ends", "Node Information:\r\n[ID]\r\n\r\n0\t1\t2\t3\r\n", kImported, 1},
      {"CR CR LF line ends", "Node Information:\r\r\n[ID]\r\r\n\r\r\n0\t1\t2\t3\r\r\n1 2 3 4\r\r\n", kImported, 2},
      {"text after the colon is ignored", "Node Information: whatever\nx\ny\n0 1 2 3\n", kImported, 1},
      {"a record split over lines", header + "0\n1.0\n\n2.0 3.0\n", kImported, 1},
      {"several records on one line", header + "0 1 2 3 1 2 3 4 2 3 4 5\n", kImported, 3},
      {"header only empties the table", header, kImported, 0},
      {"last record without a line end is kept", header + "0 1 2 3\n1 2 3 4", kImported, 2},
      {"a UTF-8 byte-order mark in front", "\xEF\xBB\xBF" + header + "0 1 2 3\r\r\n", kImported, 1},
      {"a byte-order mark twice is no tag", "\xEF\xBB\xBF\xEF\xBB\xBF" + header + "0 1 2 3\n", kOtherTable, 1},
      {"half a byte-order mark is no tag", "\xEF\xBB" + header + "0 1 2 3\n", kOtherTable, 1},
      {"tag in other letter case", "node information:\n\n\n0 1 2 3\n", kOtherTable, 1},
      {"another table's file", "Fine Tune Node:\n\n\n0 1 2 3\n", kOtherTable, 1},
      {"no colon on the first line", "Node Information\n\n\n0 1 2 3\n", kFormatError, 1},
      {"ends after the column line", "Node Information:\r\n[ID]\t[Frame]\t[X]\t[Y]\r\n", kFormatError, 1},
      {"empty file", "", kFormatError, 1},
      {"letters among the numbers", header + "0 1 2 3\n1 2 x 4\n", kFormatError, 1},
      {"a number glued to letters", header + "0 1 2 3abc\n", kFormatError, 1},
      {"a record cut short at the end", header + "0 1 2 3\n1 2\n", kFormatError, 1},
      {"a fractional integer field", header + "0.5 1 2 3\n", kFormatError, 1},
      {"an integer beyond 32 bits", header + "4294967296 1 2 3\n", kFormatError, 1},
      {"a float beyond single precision", header + "0 1e39 2 3\n", kFormatError, 1},
      {"a huge exponent", header + "0 1e99999 2 3\n", kFormatError, 1},
      {"a tiny exponent becomes zero", header + "0 1e-99999 2 3\n", kImported, 1},
      {"signs and exponents", header + "+3 -1.5e1 .5 2E+2\n", kImported, 1},
      {"binary garbage", std::string("\x00\xff\x13:\x01\n\n\n\xfe\xfa", 10), kOtherTable, 1},
      {"binary garbage after the header", header + std::string("\x00\xff\x13\x01", 4), kFormatError, 1},
  };
  for (const Case& c : cases) {
    TrackingTables t;
    t.vtrNodeInformation = {{9, 9, 9, 9}};
    EXPECT_EQ(ImportTableText(t, "Node Information", c.file), c.result) << c.what;
    EXPECT_EQ(t.vtrNodeInformation.size(), c.rows) << c.what;
    // The row count alone cannot tell an untouched table from one that received a single row, so
    // the ID of the starting row is checked as well.
    if (c.result != kImported) {
      EXPECT_EQ(t.vtrNodeInformation[0].ID, 9) << c.what;
    }
  }
}

// Fields fill the columns from left to right. A leading plus, an exponent (-1.5e1 is -15) and a
// missing zero before the point are accepted, and mSec may be negative.
TEST(TableImport, ValuesOfTheImportedRows) {
  TrackingTables t;
  ASSERT_EQ(ImportTableText(t, "3D Coordinate", "3D Coordinate:\n\n\n+3 -1.5e1 .5 -20\n"), kImported);
  ASSERT_EQ(t.vtr3DCoordinate.size(), 1u);
  EXPECT_EQ(t.vtr3DCoordinate[0].X, 3.0f);
  EXPECT_EQ(t.vtr3DCoordinate[0].Y, -15.0f);
  EXPECT_EQ(t.vtr3DCoordinate[0].Z, 0.5f);
  EXPECT_EQ(t.vtr3DCoordinate[0].mSec, -20);
}

// Non-finite values are written as the words nan, inf and -inf, and the import takes them in any
// letter case, including the long form Infinity. NaN never equals itself, hence isnan instead of a
// comparison.
TEST(TableImport, NonFiniteValuesAreWrittenAndReadBack) {
  TrackingTables t;
  const float nan = std::nanf(""), inf = INFINITY;
  t.vtrSplineCoordinate = {{nan, inf, -inf}};
  const std::string file = TableFileText(t, "Spline Coordinate");
  EXPECT_NE(file.find("nan\tinf\t-inf\r\r\n"), std::string::npos);
  TrackingTables back;
  ASSERT_EQ(ImportTableText(back, "Spline Coordinate", file), kImported);
  EXPECT_TRUE(std::isnan(back.vtrSplineCoordinate[0].X));
  EXPECT_EQ(back.vtrSplineCoordinate[0].Y, inf);
  EXPECT_EQ(back.vtrSplineCoordinate[0].Frame, -inf);
  ASSERT_EQ(ImportTableText(back, "Spline Coordinate", "Spline Coordinate:\n\n\nNaN -INF Infinity\n"), kImported);
  EXPECT_EQ(back.vtrSplineCoordinate[0].Frame, inf);
}

// The first file has no colon on its only line. In the second, the digits are a single integer
// field far beyond 32 bits, in a record that lacks its other three fields. Both must be refused
// with the existing row kept.
TEST(TableImport, AHundredMegabyteLineWithoutALineEnd) {
  std::string file(100u << 20, '7');
  TrackingTables t;
  t.vtrCandidateInformation = {{1, 2, 3, 4}};
  EXPECT_EQ(ImportTableText(t, "Candidate Information", file), kFormatError);
  file = "Candidate Information:\n\n\n" + file;
  EXPECT_EQ(ImportTableText(t, "Candidate Information", file), kFormatError);
  EXPECT_EQ(t.vtrCandidateInformation.size(), 1u);
}
