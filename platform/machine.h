// The emulated PC as a whole: what hardware it has, how its time runs, and resetting it.
// One machine per process; tests reset it between cases.
#pragma once
#include <cstdint>

namespace pc {

// Display adapter the machine is set up with.
enum class Adapter { VGA, EGA64, EGA128, EGA192, EGA256, EGAMono, None };

// How the master clock runs: following the wall clock, or only when the program waits.
enum class TimeMode { Real, Virtual };

// Which host back end presents the machine: a real SDL window and audio device, or nothing.
enum class Backend { Headless, Window };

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

}  // namespace pc
