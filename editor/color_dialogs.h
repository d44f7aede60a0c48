// The colour and fill dialogs: operation colour, palette entry, fill pattern and flood fill.
#pragma once

namespace voqbrush {

void color_dialog();         // "Operation Color": records C
void palette_dialog();       // "Alter Palette color": records S
void fill_pattern_dialog();  // "Set Fill Pattern": records A
void fill_dialog();          // "Fill": records F once per fill

}  // namespace voqbrush
