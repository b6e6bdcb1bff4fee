// Qt's keys as the virtual-key codes the viewer's key handling acts on.
#pragma once

class QKeyEvent;

// The code of the key that went down (letters upper case, digits and shifted digits of the
// main keyboard as the digit, the keypad's own codes); 0 for a key without one.
int VirtualKeyFromQt(const QKeyEvent& event);
