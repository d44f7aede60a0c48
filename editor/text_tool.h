// The text tool: a typed text that floats with the pointer until it is placed.
#pragma once

namespace voqbrush {

void edit_text();

}  // namespace voqbrush
