// The numbered-box chooser: which box a click picks, what other buttons and keys give, and
// that the press that chose is released before it returns.
#include "editor/menu.h"

#include "editor_fixture.h"
#include "mouse/mousertn.h"

namespace voqbrush {
namespace {

class SelectButton : public EditorTest {};

TEST_F(SelectButton, LeftClickInBoxKReturnsK) {
  struct Case {
    int y;
    int16_t expected;
  };
  for (Case c : {Case{112, 0}, Case{124, 0}, Case{125, 1}, Case{150, 2}, Case{166, 3}}) {
    start();
    click(320, c.y);
    EXPECT_EQ(select_button(4), c.expected) << "y " << c.y;
  }
}

TEST_F(SelectButton, RightButtonOrKeyReturnsZero) {
  click(320, 150, 1);
  EXPECT_EQ(select_button(4), 0);
  start();
  key('2');
  EXPECT_EQ(select_button(4), 0);
  start();
  key(0, 0x48);  // an extended key: its zero byte, then its scan code
  EXPECT_EQ(select_button(4), 0);
  EXPECT_FALSE(pc::kbhit());
}

TEST_F(SelectButton, ClickOutsideTheBoxesIsIgnoredAndTheChoosingPressIsReleased) {
  click(100, 150);       // outside: beeps, ignored
  click(320, 140);       // box 2
  const uint64_t release = at_ - pc::ms_cycles(300);
  EXPECT_EQ(select_button(3), 2);
  EXPECT_GE(pc::machine_cycles(), release);
  int b, x, y;
  get_status(&b, &x, &y);
  EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace voqbrush
