// The interpreter of command groups.
//
// A group follows "I#": commands, each a letter, a chain character ('>' when another command
// follows) and the command's parameters. Letters (case matters):
//   drawing and style   C L D d S P s g M A E m W T H F Z B K O J Q V Y p t b
//   input and settings  < X ?          screen and pages  I R G          loop  &
//   sound and music     n N
// A letter without a command does nothing and reads nothing.
#pragma once
#include <cstdint>

namespace voqbrush {

// State local to one group: the page numbers of the image copies and the gang loop's letters.
struct gr_group {
  int16_t active_page;
  int16_t visual_page;
  int16_t memory_page;
  uint8_t is_gang;        // '>' in a gang loop, 'X' otherwise
  char chain_gang[132];   // a gang loop's letters
};

// A command: reads its parameters and carries itself out.
using voq_handler = void (*)(gr_group& group);

// Carries out the group that follows the '#' at f_ct; leaves f_ct on the last byte it consumed.
void do_graphics();

}  // namespace voqbrush
