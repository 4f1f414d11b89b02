// Compiled with the include folders of the animator tools' library, which
// links the animation layer: the app layer above it must not be found.
#include "app/Game.h"
