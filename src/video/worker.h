// One helper thread that runs one job at a time. The owner hands it a job, goes on with its own
// work, and waits for the job before it touches anything the job uses.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class Worker {
 public:
  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  // Waits for the job in hand, then ends the thread.
  ~Worker();

  // Hands over a job; the one before must have been waited for. The thread starts with the
  // first job.
  void Start(std::function<void()> job);
  // Returns once no job is in hand.
  void Wait();

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;  // a job or the end is there for the thread
  std::condition_variable done_;  // the job in hand is done
  std::function<void()> job_;
  bool busy_ = false;
  bool quit_ = false;
  std::thread thread_;
};
