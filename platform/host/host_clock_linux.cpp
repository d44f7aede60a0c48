// The clock's standby wake-up on Linux: a timerfd for the wake-up and an eventfd for the stop,
// polled together; and the timer threads' slack and priority.
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/host/host_clock.h"

namespace pc {

namespace {

// The kernel timer the standing-by threads wait on, and the event that ends their wait for a
// stop; -1 while there are none. Made once and kept for later starts.
int standby_timer = -1;
int standby_stop = -1;

void set_timer(const itimerspec& when) { timerfd_settime(standby_timer, TFD_TIMER_ABSTIME, &when, nullptr); }

}  // namespace

bool host_standby_begin() {
  if (standby_timer < 0) standby_timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (standby_stop < 0) standby_stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (standby_timer < 0 || standby_stop < 0) {
    if (standby_timer >= 0) close(standby_timer);
    if (standby_stop >= 0) close(standby_stop);
    standby_timer = standby_stop = -1;
    return false;
  }
  uint64_t count;
  (void)!read(standby_stop, &count, sizeof count);  // the last stop's event
  return true;
}

void host_standby_arm_at(std::chrono::steady_clock::time_point when) {
  // The steady clock is CLOCK_MONOTONIC.
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  if (ns <= 0) ns = 1;
  itimerspec t{};
  t.it_value.tv_sec = ns / 1000000000;
  t.it_value.tv_nsec = ns % 1000000000;
  set_timer(t);
}

void host_standby_arm_now() {
  itimerspec t{};
  t.it_value.tv_nsec = 1;  // long past: fires at once
  set_timer(t);
}

void host_standby_disarm() { set_timer(itimerspec{}); }

void host_standby_wait() {
  pollfd fds[2] = {{standby_timer, POLLIN, 0}, {standby_stop, POLLIN, 0}};
  poll(fds, 2, -1);
  if (fds[0].revents & POLLIN) {
    uint64_t expirations;
    (void)!read(standby_timer, &expirations, sizeof expirations);  // another may have read it
  }
}

void host_standby_end() {
  // Left set until the next begin, so every follower's wait ends.
  const uint64_t one = 1;
  if (standby_stop >= 0) (void)!write(standby_stop, &one, sizeof one);
}

void host_clock_thread_setup() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  sched_param param{};
  param.sched_priority = 10;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace pc
