// The emulated PC as a whole: what hardware it has, how its time runs, and resetting it.
// One machine per process; tests reset it between cases.
#pragma once
#include <cstdint>

namespace pc {

// Display adapter the machine is set up with.
enum class Adapter { VGA, EGA64, EGA128, EGA192, EGA256, EGAMono, None };

// How the master clock runs: following the wall clock, or only when the program waits.
enum class TimeMode { Real, Virtual };

// Which host back end presents the machine: a real SDL window and audio device, nothing, or
// a web page (the WebAssembly build only).
enum class Backend { Headless, Window, Web };

struct MachineConfig {
  Adapter adapter = Adapter::VGA;
  TimeMode time = TimeMode::Virtual;
  Backend backend = Backend::Headless;
  bool mouse = true;       // a mouse driver is installed (INT 33h answers)
  bool fm_card = true;     // an FM card answers at 0x388/0x389
  int dos_major = 5;       // DOS version the machine reports
  int dos_minor = 0;
};

// Resets every part of the machine (display, vectors, PIT, keyboard, console, mouse, sound,
// time to 0) and sets it up as described.
void machine_reset(const MachineConfig& config = MachineConfig{});
const MachineConfig& machine_config();

// PIT input clock: 1,193,180 cycles per second.
constexpr uint64_t kPitHz = 1193180;

// Master clock, in PIT input cycles since reset.
uint64_t machine_cycles();

// Lets time pass: in virtual mode advances the clock (delivering due interrupts on the way);
// in real mode sleeps until the wall clock has moved as far.
void machine_wait_cycles(uint64_t cycles);

// Virtual time only: `watch` is called each time the clock is about to move on to machine time
// `to`, with everything drawn so far being what the monitor shows until then (a recorder takes
// its frames there). nullptr removes it; so does machine_reset.
void machine_set_time_watch(void (*watch)(uint64_t to));

}  // namespace pc

// ---- Machine internals shared by the platform's own modules (not used by system code) ----
namespace pc {

// Virtual time that one idle poll of the keyboard, the mouse or the clock lets pass (about
// 0.1 ms), so that a program polling in a loop sees time move.
constexpr uint64_t kIdlePollCycles = 120;

// PIT channel 0 has been loaded with a new divisor (0 = 65,536): the next IRQ0 comes one new
// period after the load, and then every period.
void machine_set_timer_divisor(uint32_t divisor);
uint32_t machine_timer_divisor();  // 1..65,536

// End of interrupt at the interrupt controller (port 0x20): IRQ0 may be delivered again.
void machine_end_of_interrupt();

// Called by enable(): in virtual time an IRQ0 that came while interrupts were disabled is
// delivered now.
void machine_interrupts_reenabled();

// One idle poll by a keyboard, mouse or clock service: lets the host deliver input (at most
// about every millisecond in real time, sleeping briefly while nothing happens) and, in
// virtual time, lets kIdlePollCycles pass; a close asked for meanwhile is acted on.
void machine_idle_poll();
// An idle poll by a keyboard or mouse service, a program looking for input: headless, once the
// script is used up and the idle time has passed, the program is asked to close.
void machine_input_poll();

// The program waits for input that is not there: in virtual time the clock runs on to the next
// scripted input (when there is none left, for the script's idle time, and then the program is
// asked to close); in real time the host waits for events.
void machine_block_for_input();

// The caller is the program's own thread (the one that reset the machine), the only one that
// serves the host.
bool machine_on_program_thread();

// Runs the handler in vector intno as the processor runs an interrupt: the interrupt flag is
// cleared while it runs and restored afterwards (Ctrl-Break's INT 1Bh, DOS's INT 23h).
void machine_raise_interrupt(int intno);

// Stops the real-time timer threads (machine_reset and machine_shutdown call it).
void machine_stop();
// Stops the whole machine, in order: the timer threads, the audio device, the window (and SDL).
// dos_exit calls it, and so does the end of the process however it comes.
void machine_shutdown();

// The BIOS day: 1,573,040 ticks (0x1800B0), after which the tick count starts again at 0.
constexpr uint32_t kTicksPerDay = 0x1800B0;

// The BIOS tick count (INT 1Ah): ticks since midnight, kept by the BIOS clock handler.
uint32_t machine_bios_ticks();
// Tick count at the last reset (the program's start, for clock()).
uint32_t machine_bios_ticks_at_reset();
// Seconds since the epoch at the last reset.
int64_t machine_epoch_at_reset();

}  // namespace pc
