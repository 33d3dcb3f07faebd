/*
 * Reports a run's stages on standard error from two threads: the caller announces stages, while a
 * background watcher prints the first line after a delay and then repeats the current stage. One
 * mutex guards the stage text and the two flags the threads share. Before the delay ends, a new
 * stage is only recorded; finishing or destroying the object sets the stop flag and wakes the
 * watcher.
 */
#include "progress.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace filum_cli {
namespace {

// While a stage lasts, a line repeats at this interval so that a long
// library call shows that the run is alive.
constexpr double kHeartbeatSeconds = 5.0;

}  // namespace

Progress::Progress(char const* command, bool quiet)
    : command_(command), quiet_(quiet), start_(Clock::now()) {
  if (quiet_) return;
  if (char const* env = std::getenv("FILUM_PROGRESS_DELAY")) {
    char* end = nullptr;
    double const v = std::strtod(env, &end);
    // When no number can be read, or it is negative, the default delay stays.
    if (end != env && v >= 0) delay_seconds_ = v;
  }
  // No delay: every stage is shown as it starts.
  shown_ = delay_seconds_ <= 0;
  // Started last, because the thread reads shown_ and delay_seconds_ at once.
  watcher_ = std::thread([this] { watch(); });
}

Progress::~Progress() {
  if (!watcher_.joinable()) return;
  {
    // This scope releases the mutex before join(), since the watcher needs it to leave its wait.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

// The caller must hold mutex_, which keeps lines from the two threads apart.
void Progress::print_locked(std::string const& text) {
  double const s = std::chrono::duration<double>(Clock::now() - start_).count();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%.1f s] ", s);
  std::cerr << "filum " << command_ << ": " << stamp << text << std::endl;
}

void Progress::stage(std::string const& text) {
  if (quiet_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  stage_ = text;
  if (shown_) print_locked(text);
}

void Progress::finish() {
  if (quiet_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (shown_) print_locked("done");
  stop_ = true;
  wake_.notify_all();
}

void Progress::watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  auto const first = start_ + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(delay_seconds_));
  if (!shown_) {
    // True means stop_ was set before the delay ran out, so a short run prints nothing.
    if (wake_.wait_until(lock, first, [this] { return stop_; })) return;
    shown_ = true;
    print_locked(stage_);
  }
  auto const beat = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(kHeartbeatSeconds));
  while (!wake_.wait_for(lock, beat, [this] { return stop_; })) print_locked("still " + stage_);
}

}  // namespace filum_cli
