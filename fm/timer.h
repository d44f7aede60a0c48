// TIMER: runs the program's own routine TimeOut from the clock interrupt at a rate the program
// chooses, while the BIOS time of day keeps its normal 18.2 Hz.
#pragma once
#include <cstdint>

#include "platform/machine/ports.h"

namespace fm {

// The program's clock routine: returns the number of ticks until it wants to run again.
using TimeOutRoutine = unsigned (*)();

// Installs CLKINT on interrupt 8 with the PIT at the standard rate (divisor 65,536); from then
// on CLKINT calls TimeOut, the routine of the program that installs the service.
void Clk_install(TimeOutRoutine TimeOut);
// Puts the PIT back to 65,536 and interrupt 8 back to the handler found by Clk_install.
void Clk_uninstall();
// Programs PIT channel 0 with DIVID (0 = 65,536); may be called from inside TimeOut.
void SetClkRate(unsigned DIVID);
// TimeOut is next called on the DELAY-th tick from now (0 = 65,536 ticks away).
void StartTimeOut(int DELAY);
// 0 disables processor interrupts, anything else enables them.
void SetInt(int STATE);
// The interrupt-8 handler.
void CLKINT();
// On the PC the main program could not run while TimeOut ran inside the clock interrupt; here
// the clock routine may run on a thread of its own. Waits until no call of TimeOut is under
// way, then runs action (if any) with interrupts still disabled, so that no call begins
// before it is done.
void WhenClkIdle(void (*action)() = nullptr);

// The handler's state (the handler and the main program share it; the main program writes it
// only with interrupts disabled).
extern uint16_t CLKDIVH;          // 1 when the divisor is 0 (65,536), else 0
extern uint16_t CLKDIVL;          // the divisor given to SetClkRate
extern uint16_t CLKMOD;           // accumulator for chaining at 18.2 Hz
extern pc::isr_t INT08;           // the interrupt-8 handler before Clk_install
extern uint16_t SOUNDDELAY;       // ticks until the next call of TimeOut
extern uint8_t USER_ROUTINE_ON;   // nonzero while TimeOut runs
extern char THE_STACK[512];       // TimeOut's private stack

}  // namespace fm
