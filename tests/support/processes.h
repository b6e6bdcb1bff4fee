// The program run as a user or a script runs it: started, signalled, waited for.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// One run of the program, its stderr into a file.
struct Child {
  pid_t pid = -1;
  std::string errFile;
};

struct Ended {
  int code = -1;    // the exit code, or -1 when a signal ended it
  int signal = 0;
  std::string err;  // what it wrote on stderr
};

// The program with arguments through the shell, as a user types it, its standard output and
// error kept.
struct Ran {
  int code = -1;
  std::string out, err;
};
Ran Zelvaro(const std::string& arguments);

// $ZELVARO_BIN with args, stdout to /dev/null.
Child Start(const std::vector<std::string>& args, const std::string& errFile);

// The program started as `nohup` starts it: SIGHUP ignored (and SIGINT too, as a shell's
// background job has it) before it runs.
Child StartIgnoringHangUp(const std::vector<std::string>& args, const std::string& errFile);

// The program with its address space limited to that many kilobytes (ulimit -v).
Child StartLimited(long long kilobytes, const std::vector<std::string>& args, const std::string& errFile);

// Waits at most `limit` seconds; a run that takes longer is killed and counts as hung (-2).
Ended Wait(const Child& child, int limit = 60);

// A small tmpfs mounted for a test, unmounted when the object goes; needs root (mounted()
// says whether it worked).
class SmallDisk {
 public:
  SmallDisk(const std::string& at, long long bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string at_;
  bool mounted_ = false;
};
