#include "video/worker.h"

#include <system_error>
#include <utility>

Worker::~Worker() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    quit_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void Worker::Start(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = std::move(job);
    busy_ = true;
  }
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&Worker::Loop, this);
    } catch (const std::system_error&) {
      // No thread to be had (the memory or the process's threads are used up): the job is
      // done here and now, which the owner's Wait cannot tell from a quick helper.
      std::function<void()> here;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        here = std::move(job_);
      }
      here();
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
      return;
    }
  }
  wake_.notify_one();
}

void Worker::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return !busy_; });
}

void Worker::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return busy_ || quit_; });
    if (busy_) {
      std::function<void()> job = std::move(job_);
      lock.unlock();
      job();
      lock.lock();
      busy_ = false;
      done_.notify_all();
    } else if (quit_) {
      return;
    }
  }
}
