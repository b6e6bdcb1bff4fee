/*
 * Translates a Qt key press into the Windows virtual-key number of the same key, working only from
 * the event's key and its keypad modifier. Runs of consecutive codes are computed by offset, and
 * the rest go through a switch in which the shifted and unshifted symbols of one US-layout key
 * share a number.
 */
#include "desktop/viewer_keys.h"

#include <QtGui/QKeyEvent>

// Keeps no state and returns 0 for a key without a mapping, so a caller must treat 0 as no key. Qt
// reports a letter by the same code with or without Shift, so c and C both give 67.
int VirtualKeyFromQt(const QKeyEvent& event) {
  const int key = event.key();
  const bool keypad = event.modifiers() & Qt::KeypadModifier;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  // The keypad digits have a range of their own: 7 gives 96 + 7 = 103 there, but 55, the character
  // '7', on the main row.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return (keypad ? 96 : '0') + (key - Qt::Key_0);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab, though it is the same physical key.
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Print: return 44;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Meta: return 91;
    case Qt::Key_Menu: return 93;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    // The main keyboard's shifted digits (US layout) are their digit keys.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    // Without the keypad modifier an asterisk is taken as Shift+8, hence the digit's code.
    case Qt::Key_Asterisk: return keypad ? 106 : '8';
    // Off the keypad, plus is the shifted equals key, so both return 187.
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Period: return keypad ? 110 : 190;
    case Qt::Key_Greater: return 190;
    case Qt::Key_Slash: return keypad ? 111 : 191;
    case Qt::Key_Question: return 191;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 188;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 186;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 222;
    default: return 0;
  }
}
