// The screen's keyboard for native windows of this process that the layer
// does not hold (a web engine's windows inside an embedded top-level one).
#pragma once

#include <cstdint>

#include "platform/window/win_user.h"

// Gives the screen's keyboard to such a window, as a click on it would: on
// X the input focus, at once. FALSE without a screen host, for a window of
// another process or while the window is not on the screen.
BOOL GiveKeyboardToNativeWindow(std::uintptr_t nativeId);
