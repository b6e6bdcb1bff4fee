// A headless front end that also records, in one list and in order, the progress texts of
// status part 0, the timers started and stopped, and every picture shown.
#pragma once

#include <string>
#include <vector>

#include "app/headless.h"

class RecordingFrontend : public HeadlessFrontend {
 public:
  std::vector<std::string> events;

  RecordingFrontend() { echoMessages = false; }
  void SetStatus(int part, const std::string& text) override {
    HeadlessFrontend::SetStatus(part, text);
    if (part == 0) events.push_back(text);
  }
  void StartTimer(int id, int milliseconds) override {
    events.push_back("start " + std::to_string(id) + " every " + std::to_string(milliseconds) + " ms");
  }
  void StopTimer(int id) override { events.push_back("stop " + std::to_string(id)); }
  void ShowPicture(const ImageBuffer&, int, int, int) override { events.push_back("show"); }

  // The events that begin with prefix.
  std::vector<std::string> Events(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& e : events)
      if (e.rfind(prefix, 0) == 0) found.push_back(e);
    return found;
  }
};
