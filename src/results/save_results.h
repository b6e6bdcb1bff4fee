// The outputs of `zelvaro analyze --out DIR` for a workspace that already holds its analysis:
// the window's "Save Results..." writes them through the same code.
#pragma once

#include <string>

struct Workspace;

// <video stem>.zelvaro beside the video: where analyze writes when no --out is given.
std::string DefaultResultsFolder(const std::string& video);

// Takes folder as analyze takes its output folder (made when missing, locked, the earlier
// outputs removed, the video itself never overwritten) and writes the tables, bitmaps, plot,
// CSV and summary.json of ws's analysis of ws.m_szVideoFile. clipFrames and seconds go into the
// summary as the run counted them. False with the reason.
bool SaveResultsFolder(Workspace& ws, const std::string& folder, int clipFrames, double seconds, std::string* error);

// trajectory.png's bytes for ws's flight; false with the reason.
bool TrajectoryPlotPng(const Workspace& ws, std::string* png, std::string* error);
