// The language's state.
#include "voq/state.h"

namespace voqbrush {

constinit voq_state voq;

}  // namespace voqbrush
