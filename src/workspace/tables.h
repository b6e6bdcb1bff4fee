// The eight tracking tables: their records, the table text and the text file format.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CandidateRecord {
  int32_t ID = 0;
  float Frame = 0;
  float X = 0;  // column of the window's centre, from the left
  float Y = 0;  // row of the window's centre, from the bottom
};

struct RelationRecord {
  int32_t ID = 0;
  int32_t ID_A = 0;  // row of the earlier candidate in "Candidate Information"
  int32_t ID_B = 0;  // row of the later candidate
  float Diff = 0;    // frames from A to B
  float VelX = 0;    // pixels per frame
  float VelY = 0;
};

struct PlanePoint {
  float X = 0;
  float Y = 0;
  float Frame = 0;
};

struct SpacePoint {
  float X = 0;  // half pitcher-mark heights
  float Y = 0;
  float Z = 0;  // metres along the pitch
  int32_t mSec = 0;
};

// The tables in the order of the "Source:" list and the export menu.
enum class TableId {
  CandidateInformation,
  CandidateRelationship,
  BallTrajectory,
  NodeInformation,
  FineTuneNode,
  SplineCoordinate,
  GroundCoordinate,
  Coordinate3D,
};
inline constexpr std::array<std::string_view, 8> kTableNames = {
    "Candidate Information", "Candidate Relationship", "Ball Trajectory",   "Node Information",
    "Fine Tune Node",        "Spline Coordinate",      "Ground Coordinate", "3D Coordinate"};

// Exact, case-sensitive lookup; false for a name that is none of the eight.
bool FindTable(std::string_view name, TableId* id);
inline std::string_view TableName(TableId id) { return kTableNames[size_t(id)]; }

struct TrackingTables {
  std::vector<CandidateRecord> vtrCandidateInformation;
  std::vector<CandidateRecord> vtrNodeInformation;
  std::vector<CandidateRecord> vtrFineTuneNode;
  std::vector<PlanePoint> vtrSplineCoordinate;
  std::vector<PlanePoint> vtrGroundCoordinate;
  std::vector<SpacePoint> vtr3DCoordinate;
  std::vector<RelationRecord> vtrCandidateRelationship;
  std::vector<RelationRecord> vtrBallTrajectory;
};

// Empties (and releases) one table; an unknown name does nothing.
void ClearTable(TrackingTables& tables, std::string_view name);
// Empties all eight, in the order of the export menu.
void EmptyTables(TrackingTables& tables);
size_t TableRowCount(const TrackingTables& tables, TableId id);

// The table text: three header lines, then one line per record, every line ending CR LF,
// fields TAB-separated, floats "%.2f". An unknown name gives "". Numbers never depend on the
// process's locale; non-finite floats print as "nan", "inf" and "-inf".
std::string TableText(const TrackingTables& tables, std::string_view name);
// The file form: the table text with one more CR before every LF (lines end CR CR LF).
std::string TableFileText(const TrackingTables& tables, std::string_view name);

// ImportTableText's results.
enum ImportResult : int { kImported = 0, kFormatError = 1, kOtherTable = 2 };

// Reads a table file's bytes into the named table. The table is replaced only when the whole
// file was read: a header error, a field that is not a number (or out of single-precision or
// int32 range) or a record cut short at the end of the file leaves it unchanged.
int ImportTableText(TrackingTables& tables, std::string_view name, std::string_view fileBytes);
