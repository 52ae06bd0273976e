// The layer's mapping of Qt key codes to virtual-key codes, for programs
// that receive Qt key events themselves (the browser program) and must
// report the same codes as the layer's windows.
#pragma once

#include "platform/window/win_user.h"

// The virtual-key code of a Qt::Key value; 0 for keys the layer does not map.
UINT VirtualKeyFromQtKey(int qtKey);

// A key such a program took from a Qt key event goes on as the screen's keys
// to the layer's windows do: posted to `target` as typed input, in its place
// among them (a key the screen gave one of the layer's windows just before
// is handled first). A key going down and up.
void TakeQtKeyFor(HWND target, UINT vk);
