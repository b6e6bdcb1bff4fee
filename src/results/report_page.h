// report.html: the one page of a results folder that a coach opens, prints on one sheet or
// sends on. It holds everything it shows: the pictures are inside it as PNG data.
#pragma once

#include <string>
#include <vector>

struct ImageBuffer;
struct Workspace;

// What the page tells beyond the workspace's own analysis.
struct ReportInputs {
  std::string video;                  // the clip as given
  int clipFrames = 0;                 // the presented frames the analysis went through
  std::vector<std::string> warnings;  // plain sentences
  const ImageBuffer* resultPicture = nullptr;  // the "Result Picture" slot
  std::string plotPng;                // trajectory.png's bytes; empty without a flight
};

// The page's text (UTF-8 HTML) for ws's analysis: the clip's name and date (its file's), the speeds in mph
// and km/h with their ranges, the flight's time, the warnings, the result picture, the plot and
// the settings that differ from the defaults by their labels; without a flight, that no route
// was found and what to try.
std::string ReportPageHtml(const Workspace& ws, const ReportInputs& inputs);
