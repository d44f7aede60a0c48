// The marker and line style dialog.
#pragma once

namespace voqbrush {

void set_polym_lines();

}  // namespace voqbrush
