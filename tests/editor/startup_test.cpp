// voqbrush's start-up and shutdown: what each adapter, FM card and mouse gives (the state left,
// or the message and exit status), the break handlers, the wait for a playing song at quit, and
// that shutdown gives back the clock, the vectors and the break flag.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/voqbrush.h"
#include "fm/timer.h"
#include "menu_session.h"
#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/ports.h"
#include "sound/player.h"
#include "tests/temp_folder.h"
#include "voq/state.h"

namespace voqbrush {
namespace {

// A fresh machine as given, before the program starts; the console is logged.
class StartUp : public MenuTest {
 protected:
  void SetUp() override {}
  void boot(pc::Adapter adapter, bool fm_card = true, bool mouse = true) {
    pc::MachineConfig config;
    config.adapter = adapter;
    config.fm_card = fm_card;
    config.mouse = mouse;
    pc::machine_reset(config);
    capture();
  }
};

TEST_F(StartUp, AcceptedAdaptersStartIn640x350) {
  struct Case {
    const char* what;
    pc::Adapter adapter;
    int16_t driver;
  };
  for (Case c : {Case{"VGA", pc::Adapter::VGA, pc::VGA}, Case{"EGA with 256 KB", pc::Adapter::EGA256, pc::EGA}}) {
    boot(c.adapter);
    start_up(nullptr);
    EXPECT_EQ(voq.screen.graphdriver, c.driver) << c.what;
    EXPECT_EQ(pc::getgraphmode(), 1) << c.what;
    EXPECT_EQ(pc::getmaxy(), 349) << c.what;
    EXPECT_EQ(voq.screen.VOQ_rez, 2) << c.what;
    EXPECT_EQ(pc::getbkcolor(), 0) << c.what;
    EXPECT_EQ(pc::getcolor(), 8) << c.what;
    EXPECT_NE(voq.screen.blitbuff, nullptr) << c.what;
    EXPECT_EQ(snd_card, 1) << c.what;
    EXPECT_EQ(midi_mem, 1) << c.what;
    EXPECT_EQ(midi_on, 1) << c.what;
    EXPECT_NE(music_buf, nullptr) << c.what;
    EXPECT_EQ(pc::getcbrk(), 0) << c.what;
    const pc::MouseCursorView cursor = pc::mouse_cursor_view();
    EXPECT_TRUE(cursor.visible) << c.what;
    EXPECT_EQ(cursor.x, 319) << c.what;
    EXPECT_EQ(cursor.y, 174) << c.what;
    EXPECT_EQ(console(), "") << c.what;  // nothing to say
    shut_down();
  }
}

TEST_F(StartUp, WithoutAnFmCardItSaysSoAndRunsWithoutMusic) {
  boot(pc::Adapter::VGA, false);
  const uint64_t began = pc::machine_cycles();
  start_up(nullptr);
  EXPECT_EQ(console(), "\r\n\rAdlib (tm) board not found!");  // standard output: LF as CR LF
  EXPECT_GE(pc::machine_cycles() - began, pc::ms_cycles(1000));  // the notice's pause
  EXPECT_EQ(snd_card, 0);
  EXPECT_EQ(midi_mem, 0);
  EXPECT_EQ(midi_on, 0);
  EXPECT_EQ(music_buf, nullptr);
  EXPECT_EQ(voq.screen.VOQ_rez, 2);
  shut_down();
}

// A file named on the command line that does not load as asked: its message is on the screen
// for 3 seconds before the menu comes, and on standard error.
TEST_F(StartUp, AFileThatDoesNotLoadIsReportedOnTheScreen) {
  struct Case {
    const char* what;
    const char* file;
    const char* message;
  };
  for (Case c : {Case{"missing", "/nonexistent/pic.voq", "\n\n\rError opening file"},
                 Case{"empty", "/dev/null", "\n\n\rREAD Error 0 bytes loaded!"}}) {
    boot(pc::Adapter::VGA);
    testing::internal::CaptureStderr();
    const uint64_t began = pc::machine_cycles();
    start_up(c.file);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(console().find(c.message), std::string::npos) << c.what << ": " << console();
    EXPECT_GE(pc::machine_cycles() - began, pc::ms_cycles(3000)) << c.what;
    EXPECT_NE(said.find(c.file), std::string::npos) << c.what << ": " << said;
    shut_down();
  }
}

// At start every recovery file in the directory is named on standard error, but not the one
// being opened.
TEST_F(StartUp, EveryRecoveryFileIsNamedButTheOneOpened) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    const char* opened;
    std::vector<std::string> named;
  };
  const Case cases[] = {
      {"two", {"voqbrush-recovered.voq", "voqbrush-recovered-2.voq"}, nullptr,
       {"voqbrush-recovered.voq", "voqbrush-recovered-2.voq"}},
      {"one with a gap before it", {"voqbrush-recovered-3.voq"}, nullptr, {"voqbrush-recovered-3.voq"}},
      {"the one opened", {"voqbrush-recovered.voq"}, "voqbrush-recovered.voq", {}},
      {"the one opened, spelt otherwise", {"voqbrush-recovered.voq", "voqbrush-recovered-2.voq"},
       "./voqbrush-recovered-2.voq", {"voqbrush-recovered.voq"}},
      {"names that only look alike", {"voqbrush-recovered-02.voq", "voqbrush-recovered-x.voq", "voqbrush-recovered.voq~"},
       nullptr, {}},
  };
  const std::filesystem::path was = std::filesystem::current_path();
  for (const Case& c : cases) {
    TempFolder folder("voqbrush_startup");
    std::filesystem::current_path(folder.path);
    for (const std::string& f : c.files) std::ofstream(f) << "\r\nI#C>1,2:";
    boot(pc::Adapter::VGA);
    testing::internal::CaptureStderr();
    start_up(c.opened);
    const std::string said = testing::internal::GetCapturedStderr();
    shut_down();
    std::filesystem::current_path(was);
    std::string expected;
    for (const std::string& n : c.named)
      expected += "voqbrush: " + n + " holds commands recovered from an earlier session; open it with \"voqbrush " + n +
                  "\" or with Load\n";
    EXPECT_EQ(said, expected) << c.what;
  }
}

TEST_F(StartUp, RefusedHardwareEndsWithItsMessage) {
  struct Case {
    const char* what;
    pc::Adapter adapter;
    bool mouse;
    const char* message;  // on standard error
  };
  const char* refused = "Sorry, your graphics card is not supported.\nvoqbrush:  VGA color,  EGA color, 256K memory only.";
  const Case cases[] = {
      {"EGA with 192 KB", pc::Adapter::EGA192, true, refused},
      {"EGA with 128 KB", pc::Adapter::EGA128, true, refused},
      {"EGA with 64 KB", pc::Adapter::EGA64, true, refused},
      {"monochrome EGA", pc::Adapter::EGAMono, true, refused},
      {"no graphics", pc::Adapter::None, true, "graphics display cannot be set up"},
      {"no mouse driver", pc::Adapter::VGA, false, "VOQ BRUSH requires a Microsoft tm compatible MOUSE."},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          boot(c.adapter, true, c.mouse);
          start_up(nullptr);
        },
        testing::ExitedWithCode(1), c.message)
        << c.what;
  }
}

// What the machine had before the program started, and a check at the process's end that the
// program gave it back (the line it writes is what the death tests look for).
pc::isr_t before_1b, before_23, before_08;
int before_break_flag;
void note_machine_before() {
  before_1b = pc::getvect(0x1B);
  before_23 = pc::getvect(0x23);
  before_08 = pc::getvect(8);
  before_break_flag = pc::getcbrk();
  std::atexit([] {
    if (pc::getvect(0x1B) == before_1b && pc::getvect(0x23) == before_23 && pc::getvect(8) == before_08 &&
        pc::getcbrk() == before_break_flag && pc::machine_timer_divisor() == 65536)
      std::fputs("clock, vectors and break flag given back\n", stderr);
  });
}

TEST_F(StartUp, EveryWayOutGivesTheClockVectorsAndBreakFlagBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    pc::Adapter adapter;
    bool fm_card, mouse;
  };
  // The mouse is looked for after the timer service is installed.
  for (Case c : {Case{"no mouse", pc::Adapter::VGA, true, false}, Case{"EGA with 64 KB", pc::Adapter::EGA64, true, true},
                 Case{"no graphics", pc::Adapter::None, true, true}}) {
    EXPECT_EXIT(
        {
          boot(c.adapter, c.fm_card, c.mouse);
          pc::setcbrk(1);
          note_machine_before();
          start_up(nullptr);
        },
        testing::ExitedWithCode(1), "given back")
        << c.what;
  }
}

// Plays a 600-second song, has the window closed after one second, and waits for the song.
void close_during_the_quit_wait() {
  note_machine_before();
  start_up(nullptr);
  pc::host_set_close_hook(close_program);
  const uint8_t song[] = {0x9C, 0x2E, 0xB0, 0x32, 0x00, 0xFF, 0x60, 0xEA, 0xB0, 0x12, 0x00, 0xFF, 0x01, 0x00, 0xFF};
  std::memcpy(music_buf, song, sizeof song);
  midi_len = sizeof song;
  start_music(2, midi_len - 1);
  pc::script_close(pc::machine_cycles() + pc::ms_cycles(1000));
  wait_for_song();
  std::exit(3);  // the song ended by itself: the close did not end the wait
}

TEST_F(StartUp, ClosingTheWindowInTheQuitWaitStopsTheSongAndEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        boot(pc::Adapter::VGA);
        close_during_the_quit_wait();
      },
      testing::ExitedWithCode(0), "given back");
}

TEST_F(StartUp, BreakHandlersAreTheProgramsUntilShutdownGivesEverythingBack) {
  boot(pc::Adapter::VGA);
  pc::setcbrk(1);
  const pc::isr_t dos_break = pc::getvect(0x1B), dos_ctrlc = pc::getvect(0x23), bios_clock = pc::getvect(8);
  start_up(nullptr);
  EXPECT_NE(pc::getvect(0x1B), dos_break);
  EXPECT_NE(pc::getvect(0x23), dos_ctrlc);
  EXPECT_EQ(pc::getvect(0x1B), pc::getvect(0x23));  // one do-nothing handler for both
  EXPECT_EQ(pc::getcbrk(), 0);
  EXPECT_EQ(pc::getvect(8), fm::CLKINT);
  fm::SetClkRate(1193);
  shut_down();
  EXPECT_EQ(pc::getvect(0x1B), dos_break);
  EXPECT_EQ(pc::getvect(0x23), dos_ctrlc);
  EXPECT_EQ(pc::getvect(8), bios_clock);
  EXPECT_EQ(pc::getcbrk(), 1);
  EXPECT_EQ(pc::machine_timer_divisor(), 65536u);
}

TEST_F(StartUp, QuitWaitsForThePlayingSongToEnd) {
  boot(pc::Adapter::VGA);
  start_up(nullptr);
  // Two groups 2,000 ticks of divisor 11,932 apart (10 ms a tick): 20 s of song.
  const uint8_t song[] = {0x9C, 0x2E, 0x20, 0x21, 0x00, 0xFF, 0xD0, 0x07, 0x20, 0x21, 0x00, 0xFF, 0x01, 0x00, 0xFF};
  std::memcpy(music_buf, song, sizeof song);
  midi_len = sizeof song;
  const uint64_t began = pc::machine_cycles();
  start_music(2, midi_len - 1);
  wait_for_song();
  EXPECT_EQ(int(msRunning), 0);
  EXPECT_GE(pc::machine_cycles() - began, pc::ms_cycles(19900));
  EXPECT_LT(pc::machine_cycles() - began, pc::ms_cycles(20200));
  shut_down();
  EXPECT_EQ(pc::machine_timer_divisor(), 65536u);
}

}  // namespace
}  // namespace voqbrush
