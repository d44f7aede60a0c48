// The host's side of the machine's real-time clock: how its timer threads wait, and how they
// are scheduled. The threads that stand by while another leads sleep on a wake-up the machine
// sets for when the lead may fall vacant (the next tick), so that a hand-over wakes nobody
// needlessly.
#pragma once
#include <chrono>

namespace pc {

// Readies the standby wake-up for a start of the timer threads. False where the host has none
// (the page): the standing-by threads then wait on the machine's own condition variable.
bool host_standby_begin();
// The wake-up: at `when`, at once, or not at all.
void host_standby_arm_at(std::chrono::steady_clock::time_point when);
void host_standby_arm_now();
void host_standby_disarm();
// Sleeps until the wake-up comes (possibly taken by another thread first) or the threads stop.
void host_standby_wait();
// Ends every wait, and every later one until the next host_standby_begin.
void host_standby_end();

// Makes the calling thread one of the clock's: it wakes on its deadlines, not up to 50 us
// after them, and where the host allows it runs at a low real-time priority, as the PC's
// interrupt line comes before ordinary work.
void host_clock_thread_setup();

}  // namespace pc
