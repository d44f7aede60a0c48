// The emulated PC's master clock, PIT channel 0 schedule and IRQ0 delivery.
//
// Time is counted in PIT input cycles. In virtual time the clock moves only when the program
// waits, and IRQ0 is delivered synchronously on the waiting thread at each tick it passes. In
// real time the clock follows the steady clock and IRQ0 is delivered by the machine's timer
// threads on absolute deadlines: one of them (the leader) sleeps until the next tick and runs
// the clock handler itself; when a handler enables interrupts (the timer service does, to run
// its routine) the leadership passes to another thread, so ticks that arrive meanwhile still
// enter the handler, exactly as nested interrupts do on the PC. The other thread stands by on a
// kernel timer set for the next tick and wakes only if the handler is still running then: most
// routines are done in microseconds and take the lead back, so a tick costs one wake-up.
#include "platform/machine/machine.h"


#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <list>
#include <mutex>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/opl/fm_card.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/host/host_clock.h"
#include "platform/machine/machine_parts.h"
#include "platform/machine/ports.h"
#include "platform/audio/speaker.h"

namespace pc {

using steady = std::chrono::steady_clock;

// The configuration of the last reset.
static MachineConfig config_now;
// Virtual master clock (PIT cycles since reset).
static std::atomic<uint64_t> virtual_cycles{0};
// Steady-clock instant of the reset, origin of real time.
static steady::time_point real_origin;
// True while the clock follows the wall clock (read on every clock query, so kept atomic).
static std::atomic<bool> real_time{false};

// PIT channel 0 and the interrupt controller's IRQ0 line. Guarded by pic_mutex.
static std::mutex pic_mutex;
// Wakes the timer threads: a new deadline, an end of interrupt, leadership to take, stop.
static std::condition_variable pic_wake;
// Current channel-0 period in cycles (1..65,536).
static uint32_t timer_period = 65536;
// Machine time of the next IRQ0.
static uint64_t next_tick = 65536;
// IRQ0 requested and not yet accepted by the processor.
static bool irq_requested = false;
// IRQ0 accepted and not yet acknowledged (end of interrupt).
static bool irq_in_service = false;

// Real-time delivery threads (guarded by pic_mutex).
static std::list<std::thread> timer_threads;
// Set to end the timer threads.
static bool timer_stop = false;
// Whether a thread is currently the leader, which waits for the next tick.
static bool have_leader = false;
// Threads waiting to become the leader.
static int idle_followers = 0;
// The nesting limit of handlers running at once (each one that enabled interrupts needs
// another thread for the tick after it).
constexpr int kMaxTimerThreads = 8;
// This timer thread is the leader: it waits for the next tick and runs the handler for it,
// until that handler enables interrupts and hands the lead on.
static thread_local bool leading = false;
// This timer thread is returning from a handler it ran as the leader: the interrupt flag it
// restores then hands nothing on (it goes on leading unless another thread took the lead).
static thread_local bool leaving_handler = false;
// The host's standby wake-up is in use: the standing-by threads wait on it (set while the lead
// is vacant, for the next tick, or for now when a tick is already waiting). Where the host has
// none (a page) the threads are woken at every hand-over instead.
static bool standby = false;
// The thread that reset the machine: the program's own, the only one that serves the host.
static std::atomic<std::thread::id> program_thread;
// How often at most a real-time wait serves the host for its own sake, how soon after the
// last time for events that have come, and when one last did (program thread only).
constexpr auto kWaitPumpInterval = std::chrono::milliseconds(8);
constexpr auto kEventPumpInterval = std::chrono::milliseconds(1);
// A pump due this soon is done now rather than after one more short sleep.
constexpr int64_t kPumpDueSlackNs = 200000;
static steady::time_point last_wait_pump;

// The BIOS data area's tick count (ticks since midnight), kept by the BIOS clock handler.
static std::atomic<uint32_t> bios_ticks{0};
// The tick count when the machine was reset.
static uint32_t bios_ticks_reset = 0;
// Seconds since the epoch when the machine was reset.
static int64_t epoch_reset = 0;

// The epoch second that virtual time starts at: 2000-01-01 00:00:00 UTC.
constexpr int64_t kVirtualEpoch = 946684800;

// The BIOS's own clock interrupt handler: advances the time of day and acknowledges.
static void bios_int08() {
  uint32_t t = bios_ticks.load(std::memory_order_relaxed) + 1;
  bios_ticks.store(t >= kTicksPerDay ? 0 : t, std::memory_order_relaxed);
  outportb(0x20, 0x20);
}

isr_t bios_clock_handler() { return bios_int08; }

const MachineConfig& machine_config() { return config_now; }

uint64_t machine_cycles() {
  if (!real_time.load(std::memory_order_relaxed)) return virtual_cycles.load(std::memory_order_relaxed);
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(steady::now() - real_origin).count();
  return static_cast<uint64_t>(static_cast<unsigned __int128>(ns) * kPitHz / 1000000000u);
}

static steady::time_point real_time_of(uint64_t cycles) {
  auto ns = static_cast<int64_t>(static_cast<unsigned __int128>(cycles) * 1000000000u / kPitHz);
  return real_origin + std::chrono::nanoseconds(ns);
}

uint32_t machine_bios_ticks() { return bios_ticks.load(std::memory_order_relaxed); }
uint32_t machine_bios_ticks_at_reset() { return bios_ticks_reset; }
int64_t machine_epoch_at_reset() { return epoch_reset; }

// Runs the handler of vector 8 on this thread with interrupts disabled, as the processor
// accepts IRQ0; the handler's own return restores the flag.
static void run_clock_handler() { machine_raise_interrupt(8); }

// The same on the leading timer thread: the flag its return restores hands nothing on.
static void run_clock_handler_as_leader() {
  bool was_enabled = save_and_disable();
  if (isr_t handler = getvect(8)) handler();
  leaving_handler = true;
  restore_interrupts(was_enabled);
  leaving_handler = false;
}

// Virtual time: delivers a requested IRQ0 if the processor would take it now.
static void virtual_try_deliver() {
  {
    std::lock_guard lock(pic_mutex);
    if (!irq_requested || irq_in_service || !interrupts_enabled()) return;
    irq_requested = false;
    irq_in_service = true;
  }
  run_clock_handler();
}

// Virtual time: runs the clock up to target, raising IRQ0 at every tick on the way and handing
// over scripted input at its own time (as the keyboard and mouse interrupts would), while
// interrupts are enabled.
static void virtual_advance_to(uint64_t target) {
  for (;;) {
    uint64_t tick;
    {
      std::lock_guard lock(pic_mutex);
      tick = next_tick;
    }
    uint64_t input = host().next_input_cycles();
    if (input < tick && input <= target && interrupts_enabled()) {
      if (input > virtual_cycles.load(std::memory_order_relaxed)) virtual_cycles.store(input, std::memory_order_relaxed);
      host().pump(false);
      continue;
    }
    {
      std::lock_guard lock(pic_mutex);
      tick = next_tick;
      if (tick > target) break;
      next_tick += timer_period;
      irq_requested = true;
    }
    if (tick > virtual_cycles.load(std::memory_order_relaxed)) virtual_cycles.store(tick, std::memory_order_relaxed);
    virtual_try_deliver();
  }
  if (target > virtual_cycles.load(std::memory_order_relaxed)) virtual_cycles.store(target, std::memory_order_relaxed);
}

bool machine_on_program_thread() { return std::this_thread::get_id() == program_thread.load(std::memory_order_relaxed); }

// Told before virtual time moves on (a recorder taking frames); nullptr for none.
static void (*time_watch)(uint64_t to) = nullptr;

void machine_set_time_watch(void (*watch)(uint64_t to)) { time_watch = watch; }

void machine_wait_cycles(uint64_t cycles) {
  if (!real_time.load(std::memory_order_relaxed)) {
    if (time_watch) time_watch(virtual_cycles.load(std::memory_order_relaxed) + cycles);
    virtual_advance_to(virtual_cycles.load(std::memory_order_relaxed) + cycles);
    audio_advance(virtual_cycles.load(std::memory_order_relaxed));  // a capture keeps up
    host_serve_close();
    return;
  }
  // The program's own thread serves the host while the wait lasts: it sleeps on the host's
  // events (input, a window event, a close signal end the sleep, and are taken at once), and
  // otherwise wakes only when the wait ends or the host needs a pump for its own sake (a change
  // to show a frame after it was drawn), but not more often than every few milliseconds. A
  // clock routine waiting on a timer thread never touches the host: it just sleeps.
  const steady::time_point end = real_time_of(machine_cycles() + cycles);
  if (!machine_on_program_thread()) {
    std::this_thread::sleep_until(end);
    return;
  }
  bool arrived = false;
  for (;;) {
    steady::time_point now = steady::now();
    const bool due = now - last_wait_pump >= kWaitPumpInterval && host().ns_until_pump_due() <= kPumpDueSlackNs;
    if ((arrived && now - last_wait_pump >= kEventPumpInterval) || due) {
      host_pump_while_waiting();
      host_serve_close();  // a signal or a closed window, acted on within the wait
      last_wait_pump = now;
      arrived = false;
      now = steady::now();
    }
    if (now >= end) return;
    if (arrived) {
      // Events keep coming faster than they are taken: taken again shortly.
      std::this_thread::sleep_until(std::min(end, last_wait_pump + kEventPumpInterval));
      continue;
    }
    const int64_t pump_in = host().ns_until_pump_due();
    steady::time_point wake = end;
    if (pump_in < std::chrono::nanoseconds(end - now).count())
      wake = std::max(last_wait_pump + kWaitPumpInterval, now + std::chrono::nanoseconds(pump_in));
    wake = std::min(wake, end);
    arrived = host().wait_for_events(std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now).count());
  }
}

// ---- Real time: the timer threads ----

static void timer_thread_body();

// Sets the standby timer while the lead is vacant (called with pic_mutex held): for the next
// tick, or for now when a requested tick can be taken at once; disarms it otherwise.
static void set_standby_timer() {
  if (!standby) return;
  if (have_leader) host_standby_disarm();
  else if (irq_requested && !irq_in_service) host_standby_arm_now();
  else host_standby_arm_at(real_time_of(next_tick));
}

// Makes sure a thread will take the lead (called with pic_mutex held).
static void hand_over_leadership(std::unique_lock<std::mutex>&) {
  have_leader = false;
  if (idle_followers == 0 && static_cast<int>(timer_threads.size()) < kMaxTimerThreads) {
    timer_threads.emplace_back(timer_thread_body);
    return;  // it takes the lead as it starts
  }
  if (standby) set_standby_timer();
  else pic_wake.notify_all();
}

// A follower's wait until the lead may be vacant and due (called with pic_mutex held, which is
// released meanwhile): on the standby timer where there is one, else on pic_wake.
static void wait_as_follower(std::unique_lock<std::mutex>& lock) {
  if (standby) {
    lock.unlock();
    host_standby_wait();
    lock.lock();
    return;
  }
  pic_wake.wait(lock);
}

static void timer_thread_body() {
  host_clock_thread_setup();
  std::unique_lock lock(pic_mutex);
  while (!timer_stop) {
    if (!have_leader) {
      have_leader = true;
      leading = true;
      set_standby_timer();  // nobody needs to stand by now
    }
    if (!leading) {
      ++idle_followers;
      wait_as_follower(lock);
      --idle_followers;
      continue;
    }
    if (irq_requested && !irq_in_service) {
      irq_requested = false;
      irq_in_service = true;
      lock.unlock();
      run_clock_handler_as_leader();
      lock.lock();
      continue;
    }
    auto deadline = real_time_of(next_tick);
    if (pic_wake.wait_until(lock, deadline) == std::cv_status::timeout || steady::now() >= deadline) {
      if (timer_stop) break;
      uint64_t now = machine_cycles();
      if (now < next_tick) continue;  // the deadline moved while we slept
      irq_requested = true;
      next_tick += timer_period;
      // A line that was held off for several periods keeps one request, like the controller.
      if (next_tick + timer_period <= now) next_tick = now - (now - next_tick) % timer_period + timer_period;
    }
  }
  if (leading) {
    leading = false;
    have_leader = false;
  }
}

static void start_timer_threads() {
  standby = host_standby_begin();
  std::lock_guard lock(pic_mutex);
  timer_stop = false;
  have_leader = false;
  timer_threads.emplace_back(timer_thread_body);
}

void machine_stop() {
  // A handler that is waiting to run needs the interrupt flag this thread may hold.
  if (!interrupts_enabled()) enable();
  std::list<std::thread> threads;
  {
    std::lock_guard lock(pic_mutex);
    timer_stop = true;
    pic_wake.notify_all();
    if (standby) host_standby_end();
  }
  // Threads may still be added by a handler finishing; join until none is left.
  for (;;) {
    {
      std::lock_guard lock(pic_mutex);
      if (timer_threads.empty()) break;
      threads.splice(threads.end(), timer_threads);
    }
    for (auto& t : threads) {
      if (t.get_id() == std::this_thread::get_id()) t.detach();
      else t.join();
    }
    threads.clear();
  }
}

void machine_interrupts_reenabled() {
  if (!real_time.load(std::memory_order_relaxed)) {
    virtual_try_deliver();
    return;
  }
  if (!leading || leaving_handler) return;
  // A handler delivered on this thread goes on with interrupts enabled: the next tick must be
  // taken by another thread.
  std::unique_lock lock(pic_mutex);
  leading = false;
  hand_over_leadership(lock);
}

void machine_set_timer_divisor(uint32_t divisor) {
  uint32_t period = divisor == 0 ? 65536 : divisor;
  std::lock_guard lock(pic_mutex);
  timer_period = period;
  next_tick = machine_cycles() + period;
  pic_wake.notify_all();
  if (real_time.load(std::memory_order_relaxed) && !have_leader) set_standby_timer();  // due at the new tick
}

uint32_t machine_timer_divisor() {
  std::lock_guard lock(pic_mutex);
  return timer_period;
}

void machine_end_of_interrupt() {
  bool retry;
  {
    std::lock_guard lock(pic_mutex);
    irq_in_service = false;
    retry = irq_requested;
    if (real_time.load(std::memory_order_relaxed) && retry) {
      pic_wake.notify_all();
      if (!have_leader) set_standby_timer();  // the tick waiting is taken at once
    }
  }
  if (retry && !real_time.load(std::memory_order_relaxed)) virtual_try_deliver();
}

void machine_raise_interrupt(int intno) {
  bool was_enabled = save_and_disable();
  isr_t handler = getvect(intno);
  if (handler) handler();
  restore_interrupts(was_enabled);
}

void machine_idle_poll() {
  bool real = real_time.load(std::memory_order_relaxed);
  if (!real) {
    host().idle_poll_begins();
    machine_wait_cycles(kIdlePollCycles);
  }
  host_poll(real);
  host_serve_close();
}

// Headless, the script used up and the idle time over: the program is asked to close.
static void script_has_ended(const char* doing) {
  std::fprintf(stderr, "machine: %s input, and the script has no more\n", doing);
  host_request_close(CloseRequest{CloseReason::ScriptEnded, 0});
  host_serve_close();
  host().script_close_done();
}

void machine_input_poll() {
  machine_idle_poll();
  if (real_time.load(std::memory_order_relaxed)) return;
  if (machine_cycles() >= host().script_close_at(false)) script_has_ended("polling for");
}

void machine_block_for_input() {
  if (real_time.load(std::memory_order_relaxed)) {
    host().wait_for_input();
    host_pump_now();
    host_serve_close();
    return;
  }
  host().program_waits_for_key();
  uint64_t next = host().next_input_cycles();
  uint64_t now = machine_cycles();
  if (next == UINT64_MAX) {
    // Nothing more will come: the wait lasts the idle time, then the program is asked to close.
    uint64_t close_at = host().script_close_at(true);
    if (close_at != UINT64_MAX && close_at > now) {
      machine_wait_cycles(close_at - now);
      if (host().next_input_cycles() != UINT64_MAX) return;  // a clock routine gave input meanwhile
    }
    script_has_ended("waiting for");
    // The hook returned: let time pass so the program's wait can end some other way.
    machine_wait_cycles(kIdlePollCycles);
    return;
  }
  if (next > now) machine_wait_cycles(next - now);
  host_poll(false);
  host_serve_close();
}

// Stops the machine on every way out of the process, in order: the clock's threads first (a
// clock routine may still sound), then the audio device, then the window.
void machine_shutdown() {
  machine_stop();
  if (audio_sink() == AudioSink::Device) audio_close();
  host_shutdown();
}

void machine_reset(const MachineConfig& config) {
  // A program that returns from main, or calls exit, stops the machine before the process
  // takes its state down (timer threads still running would end it with an abort).
  static const bool shuts_down_at_exit = (std::atexit(machine_shutdown), true);
  (void)shuts_down_at_exit;
  machine_stop();
  audio_close();  // a capture ends with the time it was made in
  time_watch = nullptr;
  config_now = config;
  program_thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  real_time.store(config.time == TimeMode::Real, std::memory_order_relaxed);
  virtual_cycles.store(0, std::memory_order_relaxed);
  real_origin = steady::now();
  {
    std::lock_guard lock(pic_mutex);
    timer_period = 65536;
    next_tick = 65536;
    irq_requested = false;
    irq_in_service = false;
  }
  if (config.time == TimeMode::Real) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    long secs = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    bios_ticks_reset = static_cast<uint32_t>(static_cast<uint64_t>(secs) * kPitHz / 65536);
    epoch_reset = t;
  } else {
    bios_ticks_reset = 0;
    epoch_reset = kVirtualEpoch;
  }
  bios_ticks.store(bios_ticks_reset, std::memory_order_relaxed);

  ports_reset();
  graphics_reset(config.adapter);
  speaker_reset();
  fm_card_reset(config.fm_card);
  keyboard_reset();
  console_reset();
  mouse_driver_reset(config.mouse);
  dos_reset();
  host_select(config.backend);
  // A person hears the machine; headless it is silent unless a tool captures it.
  if (config.backend == Backend::Window) audio_open_device();
  if (config.time == TimeMode::Real) start_timer_threads();
}

}  // namespace pc
