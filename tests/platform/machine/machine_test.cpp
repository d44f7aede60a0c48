// The machine under the services: PIT channel 0 and IRQ0 through the ports, the end of
// interrupt, the BIOS time of day, the C library's time and random services, the EGA call,
// scripted input and the close hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "platform/graphics/display.h"
#include "platform/machine/dos.h"
#include "platform/graphics/graphics.h"
#include "platform/host/host.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/ports.h"

using namespace pc;

namespace {

// Machine times at which the test's clock handler ran.
std::vector<uint64_t> irq_times;
bool send_eoi = true;
void recording_handler() {
  irq_times.push_back(machine_cycles());
  if (send_eoi) outportb(0x20, 0x20);
}

void program_channel0(uint16_t divisor) {
  outportb(0x43, 0x36);
  outportb(0x40, divisor & 0xFF);
  outportb(0x40, divisor >> 8);
}

TEST(Pit, Channel0RaisesIrq0AtItsDivisor) {
  struct Case {
    uint16_t divisor;
    uint64_t period;
  };
  for (Case c : {Case{0, 65536}, Case{1000, 1000}, Case{16384, 16384}, Case{1, 1}}) {
    machine_reset();
    irq_times.clear();
    send_eoi = true;
    setvect(8, recording_handler);
    program_channel0(c.divisor);
    uint64_t t0 = machine_cycles();
    machine_wait_cycles(4 * c.period);
    ASSERT_EQ(irq_times.size(), 4u) << c.divisor;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(irq_times[i], t0 + (i + 1) * c.period);
    EXPECT_EQ(machine_timer_divisor(), c.period);
  }
}

TEST(Pit, WithoutEndOfInterruptNoFurtherIrq0) {
  machine_reset();
  irq_times.clear();
  send_eoi = false;
  setvect(8, recording_handler);
  machine_wait_cycles(5 * 65536);
  EXPECT_EQ(irq_times.size(), 1u);
  outportb(0x20, 0x20);  // the held request comes now
  EXPECT_EQ(irq_times.size(), 2u);
  send_eoi = true;
}

TEST(Pit, CounterLatchReadsTheCount) {
  machine_reset();
  program_channel0(1000);
  machine_wait_cycles(250);
  outportb(0x43, 0x00);  // latch channel 0
  machine_wait_cycles(100);
  int low = inportb(0x40), high = inportb(0x40);
  EXPECT_EQ(low | (high << 8), 750);
}

TEST(Time, BiosTicksDelayAndClock) {
  machine_reset();
  EXPECT_EQ(clock_ticks(), 0);
  long t0 = biostime_ticks();
  long s0 = time_of_day();
  delay(10000);  // 10 s: 182 ticks
  EXPECT_EQ(biostime_ticks() - t0, 182);
  EXPECT_EQ(clock_ticks(), 182);
  EXPECT_EQ(time_of_day() - s0, 9);  // 182 ticks are 9.99 s
  uint64_t before = machine_cycles();
  delay(1);
  EXPECT_EQ(machine_cycles() - before, 1193u);
}

TEST(Time, ChainingKeepsTheTimeOfDay) {
  // A handler that does not chain stops the BIOS clock; one that chains keeps it.
  machine_reset();
  static isr_t bios;
  bios = getvect(8);
  setvect(8, [] { outportb(0x20, 0x20); });
  long t0 = biostime_ticks();
  delay(1000);
  EXPECT_EQ(biostime_ticks(), t0 + 0);
  setvect(8, [] { bios(); });
  delay(1000);
  EXPECT_NEAR(biostime_ticks() - t0, 18, 1);
}

TEST(Random, ClassicGeneratorSequence) {
  machine_reset();
  std::vector<int> first;
  for (int i = 0; i < 5; ++i) first.push_back(pc::rand());
  EXPECT_EQ(first, (std::vector<int>{346, 130, 10982, 1090, 11656}));
  pc::srand(1);
  EXPECT_EQ(pc::rand(), 346);
  for (int i = 0; i < 1000; ++i) {
    int r = pc::random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
  }
  EXPECT_EQ(pc::random(1), 0);
}

TEST(Bios, EgaInformationByAdapter) {
  struct Case {
    Adapter adapter;
    uint8_t bh, bl;
  };
  for (Case c : {Case{Adapter::VGA, 0, 3}, Case{Adapter::EGA64, 0, 0}, Case{Adapter::EGA128, 0, 1},
                 Case{Adapter::EGA256, 0, 3}, Case{Adapter::EGAMono, 1, 3}, Case{Adapter::None, 0xAA, 0x10}}) {
    MachineConfig config;
    config.adapter = c.adapter;
    machine_reset(config);
    uint8_t bh = 0xAA, bl = 0x10;
    int10_ega_info(&bh, &bl);
    EXPECT_EQ(bh, c.bh);
    EXPECT_EQ(bl, c.bl);
  }
  machine_reset();
  int major, minor;
  dos_version(&major, &minor);
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 0);
}

TEST(Script, InputArrivesAtItsTime) {
  machine_reset();
  script_mouse_move(ms_cycles(100), 50, 60);
  script_mouse_button(ms_cycles(200), 0, true);
  script_type(ms_cycles(300), "k");
  MouseRegs r;
  r.ax = 0;
  int33(r);
  int polls = 0;
  for (;;) {
    r.ax = 3;
    int33(r);
    ++polls;
    if (r.bx == 1) break;
  }
  EXPECT_EQ(r.cx, 50);
  EXPECT_EQ(r.dx, 60);
  EXPECT_GE(machine_cycles(), ms_cycles(200));
  EXPECT_LT(machine_cycles(), ms_cycles(200) + kIdlePollCycles);
  EXPECT_FALSE(kbhit());
  EXPECT_EQ(getch(), 'k');
}

TEST(Script, WaitingForInputThatNeverComesCallsTheCloseHook) {
  machine_reset();
  int closes = 0;
  host_set_close_hook([&] {
    ++closes;
    script_type(machine_cycles() + 1, "q");
  });
  EXPECT_EQ(getch(), 'q');
  EXPECT_EQ(closes, 1);
  host_set_close_hook(nullptr);
  EXPECT_EXIT(
      {
        machine_reset();
        getch();
        std::exit(9);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

TEST(Script, InputAndSnapshotsComeAtTheirTimeDuringADelay) {
  machine_reset();
  int driver = VGA, mode = VGAMED;
  initgraph(&driver, &mode, "");
  const std::string path = ::testing::TempDir() + "/machine_snapshot.png";
  std::remove(path.c_str());
  putpixel(3, 4, 14);
  script_snapshot(ms_cycles(100), path);
  script_type(ms_cycles(150), "a");
  delay(200);
  putpixel(3, 4, 1);
  // The key was buffered while the program waited, and the picture taken in the middle.
  EXPECT_EQ(keyboard_pending(), 1);
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(w, 640);
  uint32_t rgb = (uint32_t(data[(4 * w + 3) * 3]) << 16) | (uint32_t(data[(4 * w + 3) * 3 + 1]) << 8) | data[(4 * w + 3) * 3 + 2];
  stbi_image_free(data);
  EXPECT_EQ(rgb, ega_to_rgb(display().palette[14]));
}

TEST(Host, AWindowThatCannotBeOpenedEndsTheProgram) {
  // Without it every read of the keyboard or the mouse would wait for ever.
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        MachineConfig config;
        config.backend = Backend::Window;
        config.time = TimeMode::Real;
        machine_reset(config);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "cannot open a window");
}

TEST(Script, RealTimeDelayStillServesTheHost) {
  // A program that draws and then waits (a message shown for a few seconds) must have its
  // picture presented and its input taken during the wait, not after it.
  MachineConfig config;
  config.time = TimeMode::Real;
  machine_reset(config);
  script_type(ms_cycles(2), "a");
  delay(40);
  EXPECT_EQ(keyboard_pending(), 1);
  machine_reset();
}

}  // namespace

namespace {

TEST(Picture, FourToThreeInAnyWindowWithPointerMapping) {
  struct Case {
    int out_w, out_h;
    PictureRect rect;
  };
  for (Case c : {Case{960, 720, {0, 0, 960, 720}}, Case{1280, 720, {160, 0, 960, 720}},
                 Case{800, 800, {0, 100, 800, 600}}, Case{641, 481, {0, 0, 641, 480}}}) {
    PictureRect r = picture_rect_in(c.out_w, c.out_h);
    EXPECT_EQ(r.x, c.rect.x) << c.out_w << "x" << c.out_h;
    EXPECT_EQ(r.y, c.rect.y) << c.out_w << "x" << c.out_h;
    EXPECT_EQ(r.w, c.rect.w) << c.out_w << "x" << c.out_h;
    EXPECT_EQ(r.h, c.rect.h) << c.out_w << "x" << c.out_h;
  }
  // Pointer positions in a pillarboxed 1280x720 window, for each mode's lines.
  PictureRect r = picture_rect_in(1280, 720);
  struct Point {
    int px, py, mode_h, x, y;
  };
  for (Point p : {Point{160, 0, 350, 0, 0}, Point{640, 360, 350, 320, 175}, Point{1119, 719, 350, 639, 349},
                  Point{1119, 719, 200, 639, 199}, Point{1119, 719, 480, 639, 479}, Point{100, -5, 350, -40, -3},
                  Point{1279, 719, 480, 746, 479}}) {
    int x, y;
    picture_point(r, p.px, p.py, 640, p.mode_h, &x, &y);
    EXPECT_EQ(x, p.x) << p.px << "," << p.py;
    EXPECT_EQ(y, p.y) << p.px << "," << p.py;
  }
  // Sharp whole-number enlargement first: 960x720 shows 640x350 at 1x2, 1920x1440 at 3x4.
  int sx, sy;
  picture_integer_scale(picture_rect_in(960, 720), 640, 350, &sx, &sy);
  EXPECT_EQ(sx, 1);
  EXPECT_EQ(sy, 2);
  picture_integer_scale(picture_rect_in(1920, 1440), 640, 350, &sx, &sy);
  EXPECT_EQ(sx, 3);
  EXPECT_EQ(sy, 4);
  picture_integer_scale(picture_rect_in(320, 240), 640, 480, &sx, &sy);
  EXPECT_EQ(sx, 1);
  EXPECT_EQ(sy, 1);
}

}  // namespace
