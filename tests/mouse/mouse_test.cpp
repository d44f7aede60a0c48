// MOUSERTN and the INT 33h driver under it: initialisation by DOS version, the visibility
// counter, positions and limits, button and motion counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mouse/mousertn.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"
#include "platform/graphics/display.h"
#include "platform/host/host.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/ports.h"

using namespace voqbrush;

namespace {

void start(pc::MachineConfig config = {}) {
  pc::machine_reset(config);
  int driver = pc::VGA, mode = pc::VGAMED;  // 640x350
  pc::initgraph(&driver, &mode, "");
}

bool cursor_shown() { return pc::mouse_cursor_view().visible; }

TEST(MouseInit, ByDosVersionAndDriver) {
  struct Case {
    int dos_major;
    bool driver;
    bool null_vector;
    int result;
  };
  for (Case c : {Case{5, true, false, -1}, Case{3, true, false, -1}, Case{5, false, false, 0},
                 Case{2, true, false, -1}, Case{2, true, true, 0}, Case{1, true, false, 0}}) {
    pc::MachineConfig config;
    config.dos_major = c.dos_major;
    config.mouse = c.driver;
    start(config);
    if (c.null_vector) pc::setvect(0x33, nullptr);
    mp = {7, 7, 7, 7};
    EXPECT_EQ(mouse_init(), c.result) << "DOS " << c.dos_major << " driver " << c.driver << " null " << c.null_vector;
    EXPECT_EQ(tail, &mp);
    if (c.result) {
      EXPECT_EQ(mp.m2, 2);  // buttons
    }
  }
}

TEST(MouseInit, Dos2WithNullVectorNeverCallsTheDriver) {
  pc::MachineConfig config;
  config.dos_major = 2;
  start(config);
  pc::setvect(0x33, nullptr);
  // The driver is there but unreachable: a call would reset it and hide the cursor again.
  pc::MouseRegs r;
  r.ax = 1;
  pc::int33(r);
  ASSERT_TRUE(cursor_shown());
  EXPECT_EQ(mouse_init(), 0);
  EXPECT_TRUE(cursor_shown());
  EXPECT_EQ(mp.m1, 0);
}

TEST(MouseInit, ResetHidesCentresAndFreesTheLimits) {
  start();
  mouse_init();
  sethbounds(100, 200);
  pos_mouse(150, 10);
  show_cursor();
  ASSERT_TRUE(cursor_shown());
  mouse_init();
  EXPECT_FALSE(cursor_shown());
  int b, x, y;
  get_status(&b, &x, &y);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 175);
  pos_mouse(0, 349);
  get_status(&b, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 349);
}

TEST(CursorVisibility, CounterSequences) {
  // h = hide_cursor, s = show_cursor; the cursor state after each step, starting from a shown
  // cursor, or from a reset (shown = false).
  struct Case {
    bool from_shown;
    std::string steps;
    std::string shown;
  };
  for (const Case& c : std::vector<Case>{{true, "hhsss", "00011"},  // hides nest; extra shows build no debt
                                         {true, "sssh", "1110"},
                                         {true, "hhhsss", "000001"},
                                         {true, "shhs", "1000"},
                                         {false, "s", "1"},         // a reset hides it until one show
                                         {false, "hss", "001"},
                                         {false, "sss", "111"}}) {
    start();
    mouse_init();
    ASSERT_FALSE(cursor_shown());
    if (c.from_shown) show_cursor();
    std::string shown;
    for (char step : c.steps) {
      if (step == 'h') hide_cursor();
      else show_cursor();
      shown += cursor_shown() ? '1' : '0';
    }
    EXPECT_EQ(shown, c.shown) << c.steps;
  }
}

TEST(MouseStatus, WritesAllOutputsAndKeepsToTheScreen) {
  start();
  mouse_init();
  int b = 99, x = 99, y = 99;
  get_status(&b, &x, &y);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 175);
  struct Case {
    int hx, hy, x, y;
  };
  for (Case c : {Case{10, 20, 10, 20}, Case{-5, -9, 0, 0}, Case{700, 400, 639, 349}, Case{639, 349, 639, 349}}) {
    pc::mouse_host_move(c.hx, c.hy);
    get_status(&b, &x, &y);
    EXPECT_EQ(x, c.x) << c.hx;
    EXPECT_EQ(y, c.y) << c.hy;
  }
  pc::mouse_host_button(0, true);
  pc::mouse_host_button(1, true);
  get_status(&b, &x, &y);
  EXPECT_EQ(b, 3);
  pc::mouse_host_button(0, false);
  get_status(&b, &x, &y);
  EXPECT_EQ(b, 2);
  // After a switch to a mode with fewer lines the position is still on the screen.
  pc::setgraphmode(pc::VGALO);
  get_status(&b, &x, &y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 199);
}

TEST(MouseLimits, ClampPositionsEitherWayRound) {
  start();
  mouse_init();
  sethbounds(300, 100);  // given the wrong way round
  setvbounds(50, 60);
  int b, x, y;
  get_status(&b, &x, &y);
  EXPECT_EQ(x, 300);  // the centre was outside: moved to the nearest limit
  EXPECT_EQ(y, 60);
  struct Case {
    int px, py, x, y;
  };
  for (Case c : {Case{0, 0, 100, 50}, Case{200, 55, 200, 55}, Case{999, 999, 300, 60}}) {
    pos_mouse(c.px, c.py);
    get_status(&b, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    pc::mouse_host_move(c.px, c.py);  // the hand is held to the same limits
    get_status(&b, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST(MouseCounters, PressesAndReleasesCountSinceTheLastCall) {
  start();
  mouse_init();
  pc::mouse_host_move(10, 10);
  pc::mouse_host_button(0, true);
  pc::mouse_host_button(0, false);
  pc::mouse_host_move(30, 40);
  pc::mouse_host_button(0, true);
  pc::mouse_host_button(1, true);
  int now, count, x, y;
  b_press(0, &now, &count, &x, &y);
  EXPECT_EQ(now, 3);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  b_press(0, &now, &count, &x, &y);
  EXPECT_EQ(count, 0);  // read and cleared
  b_release(0, &now, &count, &x, &y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
  b_press(1, &now, &count, &x, &y);
  EXPECT_EQ(count, 1);
}

TEST(MouseCounters, MotionInMickeysAtTheSetSpeed) {
  start();
  mouse_init();
  pc::mouse_host_move(100, 100);
  int mx, my;
  motion(&mx, &my);
  pc::mouse_host_move(116, 104);  // default: 8 mickeys per 8 pixels across, 16 down
  motion(&mx, &my);
  EXPECT_EQ(mx, 16);
  EXPECT_EQ(my, 8);
  motion(&mx, &my);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 0);
  setspeed(16, 16);
  pc::mouse_host_move(108, 100);
  motion(&mx, &my);
  EXPECT_EQ(mx, -16);
  EXPECT_EQ(my, -8);
}

TEST(MouseCounters, TheProgramsOwnMoveIsNoMotion) {
  start();
  mouse_init();
  pc::mouse_host_move(10, 10);
  int mx, my, b, x, y;
  motion(&mx, &my);
  // The window puts its pointer where the program moved the cursor; the nearest host point
  // may map to a neighbouring pixel, which must not move the cursor or count as motion.
  pos_mouse(100, 50);
  pc::mouse_host_place(99, 50);
  get_status(&b, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  motion(&mx, &my);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 0);
  pc::mouse_host_move(103, 50);  // the hand moves on from where the pointer was put
  get_status(&b, &x, &y);
  EXPECT_EQ(x, 103);
  motion(&mx, &my);
  EXPECT_EQ(mx, 4);
}

TEST(MouseFunctions, LightPenNumbers) {
  start();
  mouse_init();
  for (int sw : {0, 1, -1, 0, 77}) {
    light_pen(sw);
    EXPECT_EQ(pc::mouse_light_pen_emulation(), sw != 0) << sw;
    EXPECT_EQ(mp.m1, sw ? 13 : 14);
  }
}

TEST(MouseFunctions, WrappersKeepRegistersTheyDoNotSet) {
  start();
  mouse_init();
  pos_mouse(40, 50);
  // show_cursor sets only AX: CX and DX still hold what pos_mouse put there.
  show_cursor();
  EXPECT_EQ(mp.m1, 1);
  EXPECT_EQ(mp.m3, 40);
  EXPECT_EQ(mp.m4, 50);
}

TEST(MouseFunctions, ConditionalOffHidesInsideTheAreaUntilShown) {
  start();
  mouse_init();
  show_cursor();
  pos_mouse(10, 10);
  conditional_off(100, 100, 200, 200);
  EXPECT_TRUE(cursor_shown());
  pc::mouse_host_move(150, 150);
  EXPECT_FALSE(cursor_shown());
  pc::mouse_host_move(10, 10);
  EXPECT_FALSE(cursor_shown());
  show_cursor();
  EXPECT_TRUE(cursor_shown());
  pc::mouse_host_move(150, 150);
  EXPECT_TRUE(cursor_shown());  // a show ends the area
}

TEST(MouseFunctions, EventHandlerGetsTheMaskedEvents) {
  start();
  mouse_init();
  static std::vector<int> events;
  events.clear();
  set_subroutine(2 | 4, [](int ev, int buttons, int x, int y, int, int) { events.push_back(ev); });
  pc::mouse_host_move(5, 5);
  pc::mouse_host_button(0, true);
  pc::mouse_host_button(1, true);
  pc::mouse_host_button(0, false);
  EXPECT_EQ(events, (std::vector<int>{2, 4}));
}

TEST(MouseFunctions, GraphicsCursorShapeReachesThePicture) {
  start();
  mouse_init();
  uint16_t masks[32];
  for (int i = 0; i < 16; ++i) masks[i] = 0xFFFF, masks[16 + i] = 0;
  masks[16] = 0x8000;  // one white pixel at the hot spot's row 0, column 0
  setgraphics(0, 0, masks);
  show_cursor();
  pos_mouse(100, 100);
  std::vector<uint32_t> rgb(640 * 350);
  pc::host_compose_picture(rgb.data(), 640, 350);
  EXPECT_EQ(rgb[100 * 640 + 100], pc::ega_to_rgb(pc::display().palette[15]));
  EXPECT_EQ(rgb[100 * 640 + 101], pc::ega_to_rgb(pc::display().palette[0]));
  // Never drawn into the framebuffer.
  EXPECT_EQ(pc::getpixel(100, 100), 0u);
}

}  // namespace

namespace {

TEST(MouseButtons, AClickWithinOneHostBatchIsSeenByAPollingProgram) {
  // Press and release arrive together (one pump of the host): the state read next shows the
  // button down, the read after it up, and the counters have both at once.
  struct Case {
    const char* name;
    int clicks;
  };
  for (Case c : {Case{"single", 1}, Case{"double", 2}}) {
    start();
    mouse_init();
    for (int i = 0; i < c.clicks; ++i) {
      pc::script_mouse_button(pc::ms_cycles(10), 0, true);
      pc::script_mouse_button(pc::ms_cycles(10), 0, false);
    }
    int b = 0, x, y;
    while (pc::machine_cycles() < pc::ms_cycles(10)) get_status(&b, &x, &y);
    EXPECT_EQ(b, 1) << c.name;
    get_status(&b, &x, &y);
    EXPECT_EQ(b, 0) << c.name;
    int now, count;
    b_press(0, &now, &count, &x, &y);
    EXPECT_EQ(count, c.clicks) << c.name;
    b_release(0, &now, &count, &x, &y);
    EXPECT_EQ(count, c.clicks) << c.name;
  }
}

TEST(MouseButtons, AHeldReleaseIsCountedAndToldAtOnce) {
  start();
  mouse_init();
  static std::vector<int> events;
  events.clear();
  set_subroutine(2 | 4, [](int ev, int buttons, int, int, int, int) { events.push_back(ev * 10 + buttons); });
  pc::mouse_host_button(0, true);
  pc::mouse_host_button(0, false);
  EXPECT_EQ(events, (std::vector<int>{21, 40}));  // the handler sees the state after each
  int now, count, x, y;
  b_release(0, &now, &count, &x, &y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(now, 1);  // the first read of the state still shows the press
  b_release(0, &now, &count, &x, &y);
  EXPECT_EQ(now, 0);
}

TEST(MouseButtons, AReleaseLongAfterAnUnreadPressIsNotHeld) {
  // The program was not looking (a replay, a key loop): the old press is not shown later.
  start();
  mouse_init();
  pc::mouse_host_button(0, true);
  pc::machine_wait_cycles(pc::ms_cycles(300));
  pc::mouse_host_button(0, false);
  int b, x, y;
  get_status(&b, &x, &y);
  EXPECT_EQ(b, 0);
}

TEST(MouseCursor, CallsThatChangeNothingLeaveTheHostIdle) {
  // A tool loop that shows the cursor, sets its shape and limits on every pass must not keep
  // the host presenting.
  static const uint16_t masks[32] = {0xFFFF};
  struct Case {
    const char* name;
    void (*call)();
    bool changes;
  };
  for (Case c : {Case{"show when shown", [] { show_cursor(); }, false},
                 Case{"same shape", [] { setgraphics(0, 0, masks); }, false},
                 Case{"same limits", [] { sethbounds(0, 639); setvbounds(0, 349); }, false},
                 Case{"hide", [] { hide_cursor(); }, true},
                 Case{"other shape", [] { setgraphics(1, 1, masks); }, true},
                 Case{"limits that move it", [] { sethbounds(400, 639); }, true}}) {
    start();
    mouse_init();
    setgraphics(0, 0, masks);
    show_cursor();
    uint64_t before = pc::mouse_cursor_generation();
    c.call();
    EXPECT_EQ(pc::mouse_cursor_generation() != before, c.changes) << c.name;
  }
}

}  // namespace
