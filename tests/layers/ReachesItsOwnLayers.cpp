// Compiled with the same include folders: the layers the tools' library
// links, and its own folder, are found.
#include "anim/QuibMotion.h"
#include "base/LogSink.h"
#include "tools/animtools/FrameRenderer.h"
