// DOS, BIOS and C library services of the emulated PC, under the names the system code
// uses: keyboard, console, break flag, time, delays, tones, random numbers, exit.
#pragma once
#include <cstdarg>
#include <cstdint>

namespace pc {

// Keyboard (BIOS INT 16h and DOS direct console input).
int kbhit();                 // nonzero when a key is waiting; never waits
int getch();                 // DOS function 7: waits for a key, no echo; extended keys give 0 then the scan code
int bioskey(int cmd);        // 0 read (ASCII | scan << 8), 1 peek (0 if none), 2 shift flags
int getcbrk();               // DOS break-check flag
void setcbrk(int value);

// Console output on the graphics screen (DOS function 2 and the console library).
void dos_putchar(int c);     // DOS function 2
int putch(int c);
int cputs(const char* s);
int cprintf(const char* format, ...);
int vcprintf(const char* format, va_list args);
void gotoxy(int x, int y);   // 1-based text position
int wherex();
int wherey();
void clrscr();
void window(int left, int top, int right, int bottom);
// Reads a line with echo and backspace editing into buf (at most 127 characters kept, then a
// terminating zero); returns buf.
char* cgets_line(char* buf);
// Standard output of the C library: reaches the console through DOS, '\n' as CR LF.
int printf(const char* format, ...);
int vprintf(const char* format, va_list args);
int puts(const char* s);
int putchar(int c);
// The beep of BEL: the sound part sets what it plays (nothing until it does).
void set_bell_hook(void (*hook)());

// Time.
void delay(unsigned ms);
long biostime_ticks();       // BIOS tick count since midnight (18.2 a second)
long clock_ticks();          // C library clock(): ticks since the program started
long time_of_day();          // seconds since the epoch as the C library's time() gives it

// PC speaker (PIT channel 2 and the speaker gate).
void sound(unsigned frequency);
void nosound();

// C library pseudo-random generator.
int rand();
void srand(unsigned seed);
int random(int num);         // 0 .. num-1
void randomize();

// BIOS video function 12h, BL=10h: EGA information (BH 0 colour / 1 mono, BL memory 0-3).
void int10_ega_info(uint8_t* bh, uint8_t* bl);

// DOS version (major, minor).
void dos_version(int* major, int* minor);

// Ends the process with an exit code (after the host has been shut down).
[[noreturn]] void dos_exit(int code);

}  // namespace pc
