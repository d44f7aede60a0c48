// TIMER: the clock-interrupt service behind TimeOut.
#include "fm/timer.h"

#include <atomic>
#include <cstring>

#include "platform/machine/dos.h"
#include "platform/machine/ports.h"

namespace fm {

uint16_t CLKDIVH = 0;
uint16_t CLKDIVL = 0;
uint16_t CLKMOD = 0;
pc::isr_t INT08 = nullptr;
// Zero when the program is loaded and never reset by Clk_install.
uint16_t SOUNDDELAY = 0;
uint8_t USER_ROUTINE_ON = 0;
char THE_STACK[512];

// The clock routine CLKINT calls: the one the program handed to Clk_install.
static std::atomic<TimeOutRoutine> time_out{nullptr};

// Fills the private stack with 'S' at program start, as the module's data is initialised.
static const bool stack_filled = (std::memset(THE_STACK, 'S', sizeof THE_STACK), true);

// Channel 0, low byte then high byte, mode 3 (square wave), binary.
static void program_pit(uint16_t divisor) {
  pc::outportb(0x43, 0x36);
  pc::outportb(0x40, divisor & 0xFF);
  pc::outportb(0x40, divisor >> 8);
}

void Clk_install(TimeOutRoutine TimeOut) {
  (void)stack_filled;
  time_out.store(TimeOut, std::memory_order_release);
  program_pit(0);
  CLKDIVH = 1;
  CLKDIVL = 0;
  CLKMOD = 0;
  USER_ROUTINE_ON = 0;
  // The program's data area needs no remembering here: the handler reaches the module's state
  // directly.
  INT08 = pc::getvect(8);  // DOS function 35h
  pc::setvect(8, CLKINT);  // DOS function 25h
}

void Clk_uninstall() {
  program_pit(0);
  pc::setvect(8, INT08);
}

void SetClkRate(unsigned DIVID) {
  uint16_t divisor = static_cast<uint16_t>(DIVID);
  bool was_enabled = pc::save_and_disable();
  CLKDIVL = divisor;
  CLKDIVH = divisor == 0 ? 1 : 0;
  program_pit(divisor);
  pc::restore_interrupts(was_enabled);
}

void StartTimeOut(int DELAY) {
  bool was_enabled = pc::save_and_disable();
  SOUNDDELAY = static_cast<uint16_t>(DELAY);
  pc::restore_interrupts(was_enabled);
}

void SetInt(int STATE) {
  if (STATE == 0) pc::disable();
  else pc::enable();
}

void WhenClkIdle(void (*action)()) {
  for (;;) {
    const bool was_enabled = pc::save_and_disable();
    if (USER_ROUTINE_ON == 0) {
      if (action) action();
      pc::restore_interrupts(was_enabled);
      return;
    }
    pc::restore_interrupts(was_enabled);
    pc::delay(1);
  }
}

// Entered with interrupts disabled on every tick of PIT channel 0.
void CLKINT() {
  // 1. Chain to the previous handler on average 18.2 times a second, else acknowledge.
  uint32_t sum = static_cast<uint32_t>(CLKMOD) + CLKDIVL;
  CLKMOD = static_cast<uint16_t>(sum);
  if (sum > 0xFFFF || CLKDIVH != 0) INT08();
  else pc::outportb(0x20, 0x20);

  // 2. Count down; 3. never re-enter TimeOut.
  if (--SOUNDDELAY != 0) return;
  if (USER_ROUTINE_ON != 0) return;

  // 4. The host gives every handler a stack of its own, so TimeOut runs on the handler's stack
  // and THE_STACK stays as loaded.

  // 5. Call TimeOut, again at once while it comes back at or after its own deadline.
  for (;;) {
    ++USER_ROUTINE_ON;
    pc::enable();
    uint16_t d = static_cast<uint16_t>(time_out.load(std::memory_order_acquire)());
    pc::disable();
    --USER_ROUTINE_ON;
    // SOUNDDELAY was 0 when the call began and went down once for every tick during it.
    uint16_t e = static_cast<uint16_t>(0u - SOUNDDELAY);
    if (e < d) {
      SOUNDDELAY = static_cast<uint16_t>(d - e);
      break;
    }
    SOUNDDELAY = 0;
  }
  // 6. The return from the interrupt gives the interrupted code its own flag back.
}

}  // namespace fm
