// Progress of a long run on standard error: the stage the command is in and
// its counts, shown once the run has lasted about a second, so that short
// runs print nothing and long ones are never silent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace filum_cli {

class Progress {
 public:
  /// `quiet` shows nothing. The delay before the first line is one second,
  /// or FILUM_PROGRESS_DELAY seconds when that variable is set.
  Progress(char const* command, bool quiet);
  ~Progress();
  Progress(Progress const&) = delete;
  Progress& operator=(Progress const&) = delete;

  /// Enters a stage, such as "meshing: about 120000 elements".
  void stage(std::string const& text);
  /// The last line, with the total time, when progress was shown.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  void watch();
  void print_locked(std::string const& text);

  std::string command_;
  bool quiet_;
  Clock::time_point start_;
  double delay_seconds_ = 1.0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string stage_ = "starting";
  bool shown_ = false;  // lines are being printed
  bool stop_ = false;
  std::thread watcher_;
};

}  // namespace filum_cli
