// voqbrush's main module: start-up, the hand-over to the menu, shutdown, and the close path.
#include "editor/voqbrush.h"

#include <cstdio>

#include "editor/file_dialogs.h"
#include "editor/menu.h"
#include "editor/recovery.h"
#include "fm/timer.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine/dos.h"
#include "platform/machine/ports.h"
#include "sound/player.h"
#include "voq/session.h"
#include "voq/state.h"

namespace voqbrush {

int16_t ctrl_break = 0;
// The detected graphics mode (kept, not used afterwards) and the initialisation's result.
static int16_t graphmode = 0;
static int16_t g_errorcode = 0;
// The Ctrl-Break (1Bh) and Ctrl-C (23h) vectors found at start, restored at exit.
static pc::isr_t old_break = nullptr;
static pc::isr_t old_ctrlc = nullptr;
// The vectors and the break flag have been taken over (and must be given back).
static bool breaks_taken = false;
// The display has been opened (and must be closed).
static bool display_open = false;

static void give_back_machine();

// A start-up failure ends the process with `code`. The original simply ended there; here the
// clock, the interrupt vectors and the break flag are given back first on every way out (a DOS
// program that ends with the clock interrupt still pointing into it brings the machine down).
[[noreturn]] static void fail(int code) {
  give_back_machine();
  pc::dos_exit(code);
}

// Both break interrupts do nothing, so Ctrl-C and Ctrl-Break never end the editor: DOS resumes
// the interrupted call and the program runs on.
static void new_break() {}

// A start-up failure: the message goes to the screen through DOS and, since a window that
// closes at once shows nothing, to standard error as well.
static void say_failure(const char* message) {
  pc::printf("%s", message);
  std::fputs("voqbrush: ", stderr);
  for (const char* p = message; *p; ++p)
    if (*p != '\n' && *p != '\r') std::fputc(*p, stderr);
  std::fputc('\n', stderr);
}

void check_gr() {
  g_errorcode = static_cast<int16_t>(pc::graphresult());
  if (g_errorcode != 0) {
    pc::dos_putchar(7);
    std::fprintf(stderr, "voqbrush: the graphics display cannot be set up (error %d)\n", g_errorcode);
    fail(1);
  }
}

void graph_setup() {
  if (pc::registerfarbgidriver(&pc::EGAVGA_driver_far) < 0) fail(1);
  for (const int* font : {&pc::gothic_font_far, &pc::small_font_far, &pc::sansserif_font_far, &pc::triplex_font_far})
    if (pc::registerfarbgifont(font) < 0) fail(1);
  int driver = pc::DETECT, mode = 0;
  pc::initgraph(&driver, &mode, "");
  voq.screen.graphdriver = static_cast<int16_t>(driver);
  check_gr();
  display_open = true;
  pc::detectgraph(&driver, &mode);
  voq.screen.graphdriver = static_cast<int16_t>(driver);
  graphmode = static_cast<int16_t>(mode);
  if (voq.screen.graphdriver < 0) {
    say_failure("No graphics hardware available.\n");
    fail(1);
  }
  bool accepted = false;
  if (voq.screen.graphdriver == pc::EGA) {
    // A monochrome EGA (BH 1) or one with less than 256 KB (BL below 3) is refused.
    uint8_t bh = 0, bl = 0;
    pc::int10_ega_info(&bh, &bl);
    accepted = bh == 0 && bl == 3;
  } else if (voq.screen.graphdriver == pc::VGA) {
    accepted = true;
  }
  if (!accepted) {
    pc::restorecrtmode();
    say_failure("\n\rSorry, your graphics card is not supported.");
    say_failure("\n\r VGA color,  EGA color, 256K memory only.");
    pc::closegraph();
    fail(1);
  }
  voq_medium_resolution();
  // The image buffer is the program's own block: it cannot fail to be there, so "Blit-bit
  // memory allocation failure!" has no cause left.
  voq_attach_image_buffer();
  // The music buffer is likewise always there when the card answers, so the "Not enough
  // memory" notice cannot come either.
  if (!voq_sound_setup()) {
    pc::printf("\n\rAdlib (tm) board not found!");
    pc::delay(1000);
  }
}

void shut_down() {
  if (display_open) pc::closegraph();
  display_open = false;
  give_back_machine();
}

// The timer service (with the music buffer), the break vectors and the break flag.
static void give_back_machine() {
  if (midi_mem) {
    music_buf = nullptr;
    midi_mem = 0;
    fm::Clk_uninstall();
  }
  if (breaks_taken) {
    pc::setvect(0x1B, old_break);
    pc::setvect(0x23, old_ctrlc);
    pc::setcbrk(ctrl_break);
    breaks_taken = false;
  }
}

// The program is closed from outside: unsaved commands go to a recovery file, music stops with
// its voices released, and everything is given back as on a quit.
void close_program() {
  write_recovery_file();
  if (msRunning) stop_music();
  shut_down();
  pc::dos_exit(0);
}

void start_up(const char* file) {
  old_break = pc::getvect(0x1B);
  old_ctrlc = pc::getvect(0x23);
  pc::setvect(0x1B, new_break);
  pc::setvect(0x23, new_break);
  // Break checks off: DOS looks for Ctrl-C only during console input and output.
  ctrl_break = static_cast<int16_t>(pc::getcbrk());
  pc::setcbrk(0);
  breaks_taken = true;
  voq_reset_state();
  graph_setup();
  pc::setbkcolor(0);
  pc::setcolor(8);
  if (mouse_init() == 0) {
    // As the original: the display is not restored.
    say_failure("\n\rVOQ BRUSH requires a Microsoft tm compatible MOUSE.");
    fail(1);
  }
  voq_mouse_ready();
  report_recovery_files(file);
  // A file named on the command line is loaded as "Load" loads it (the original ignored its
  // command line), with the same messages on the screen and on standard error.
  if (file && load_named_file(file)) note_buffer_in_file();
}

void wait_for_song() {
  // A song that still plays is played to its end (nothing stops it early). The wait sleeps in
  // steps of 50 ms, during which window events, input and a close are served as they come;
  // the step only bounds how late the song's end is seen.
  while (msRunning) pc::delay(50);
}

void voqbrush_main(const char* file) {
  pc::host_set_close_hook(close_program);
  start_up(file);
  do_menu();
  // A quit with commands not saved keeps them in a recovery file, as every other way out
  // does (the original lost them).
  write_recovery_file();
  wait_for_song();
  shut_down();
  pc::dos_exit(0);
}

}  // namespace voqbrush
