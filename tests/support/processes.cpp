/*
 * Launches the program under test and collects how it ended. Start, StartIgnoringHangUp and
 * StartLimited build an argument list for Spawn, which returns a Child without waiting; Wait later
 * polls that child and turns its status and stderr file into an Ended. Zelvaro instead goes
 * through the shell and blocks until the run is over. The binary's path comes from ZELVARO_BIN,
 * which must be set.
 */
#include "support/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/fixtures.h"

extern char** environ;

namespace {

// Taken by value because argv points into these strings, which must live until posix_spawn
// returns.
Child Spawn(std::vector<std::string> all, const std::string& errFile) {
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Child child;
  child.errFile = errFile;
  // posix_spawn returns an error number on failure; pid -1 then makes Wait return a default Ended
  // at once.
  if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

}  // namespace

Ran Zelvaro(const std::string& arguments) {
  TempDir scratch;
  const std::string out = scratch.File("out"), err = scratch.File("err");
  const int status =
      std::system((std::string(std::getenv("ZELVARO_BIN")) + " " + arguments + " >" + out + " 2>" + err).c_str());
  // Both files are read into the result before scratch's destructor removes them.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

Child Start(const std::vector<std::string>& args, const std::string& errFile) {
  std::vector<std::string> all = {std::getenv("ZELVARO_BIN")};
  all.insert(all.end(), args.begin(), args.end());
  return Spawn(all, errFile);
}

Child StartIgnoringHangUp(const std::vector<std::string>& args, const std::string& errFile) {
  // Ignored signals stay ignored across exec, and exec keeps the pid, so kill and waitpid reach
  // the program and not a shell.
  std::vector<std::string> all = {"/bin/sh", "-c", "trap '' HUP INT; exec \"$0\" \"$@\"", std::getenv("ZELVARO_BIN")};
  all.insert(all.end(), args.begin(), args.end());
  return Spawn(all, errFile);
}

Child StartLimited(long long kilobytes, const std::vector<std::string>& args, const std::string& errFile) {
  std::vector<std::string> all = {"/bin/sh", "-c", "ulimit -v " + std::to_string(kilobytes) + "; exec \"$0\" \"$@\"",
                                  std::getenv("ZELVARO_BIN")};
  all.insert(all.end(), args.begin(), args.end());
  return Spawn(all, errFile);
}

Ended Wait(const Child& child, int limit) {
  Ended e;
  if (child.pid < 0) return e;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      // Collects the killed child, so no zombie stays behind.
      waitpid(child.pid, &status, 0);
      e.code = -2;
      e.err = ReadFile(child.errFile);
      return e;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) e.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
  e.err = ReadFile(child.errFile);
  return e;
}

SmallDisk::SmallDisk(const std::string& at, long long bytes) : at_(at) {
  std::filesystem::create_directories(at);
  mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH lets the unmount succeed while files on the disk are still open.
  if (mounted_) umount2(at_.c_str(), MNT_DETACH);
}
