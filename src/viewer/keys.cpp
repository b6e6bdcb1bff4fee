// The viewer's keys: they change the target camera, the modes, the trail and the texts; a key
// without an action shows the key-help box.
#include "viewer/viewer.h"

#include <cstdint>

namespace {

constexpr float kTurn = 0.003f;  // radians
constexpr float kMove = 0.03f;   // metres
constexpr float kLarge = 10.0f;  // with Shift held

void ToggleText(Workspace& ws, uint8_t bit) { ws.m_byTextFlags = uint8_t(ws.m_byTextFlags ^ bit); }

// The key code as the one character the box shows (codes above 127 as Latin-1 in UTF-8).
void AppendKeyCharacter(std::string& text, int key) {
  const unsigned c = unsigned(key) & 0xFFu;
  if (c == 0) return;
  if (c < 0x80) {
    text += char(c);
  } else {
    text += char(0xC0 | (c >> 6));
    text += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string KeyHelpText() {
  return "<<Help Menu>>\n\n"
         "Left/Right Arrow: \tRotate View Horizontally\t\n"
         "Up/Down Arrow: \tTranslate View Vertically\t\n"
         "Shift + Arrow: \tLarge Scale Movement\t\n"
         "R: \t\tSwitch Real Time Rendering\t\n"
         "+: \t\tLonger Trail\t\n"
         "-: \t\tShorter Trail\t\n"
         "P: \t\tPause/Start Render\t\n"
         "Escape: \t\tEnd Render\t\n";
}

std::string KeyHelpBoxText(const std::string& help, int key, bool shift, bool ctrl) {
  std::string keyText = "Current Key Pressed: \t";
  if (shift) keyText += "Shift + ";
  if (ctrl) keyText += "Crtl + ";
  AppendKeyCharacter(keyText, key);
  keyText += "\t\nASCII Code: \t\t" + std::to_string(key) + "\t";
  return help + "\n" + keyText;
}

void HandleViewerKey(Workspace& ws, int key, bool shift, bool ctrl) {
  const float turn = shift ? kTurn * kLarge : kTurn;
  const float move = shift ? kMove * kLarge : kMove;
  CameraSetting& t = ws.m_camTarget;
  switch (key) {
    case vk::Left: t.fYaw += turn; break;
    case vk::Right: t.fYaw -= turn; break;
    case vk::Up:
      t.fPitch += turn;
      if (t.fPitch > kHalfPi) t.fPitch = kHalfPi;
      break;
    case vk::Down:
      t.fPitch -= turn;
      if (t.fPitch < -kHalfPi) t.fPitch = -kHalfPi;
      break;
    case 'A': t.vEyeOffset.x += move, t.vLookAt.x += move; break;
    case 'D': t.vEyeOffset.x -= move, t.vLookAt.x -= move; break;
    case 'W': t.vEyeOffset.y += move, t.vLookAt.y += move; break;
    case 'S': t.vEyeOffset.y -= move, t.vLookAt.y -= move; break;
    case 'E': t.fDistance += move; break;
    case 'Q': t.fDistance -= move; break;  // below 0 the eye passes to the far side
    case 'L': t.vLookAt.x += move; break;
    case 'J': t.vLookAt.x -= move; break;
    case 'I': t.vLookAt.y += move; break;
    case 'K': t.vLookAt.y -= move; break;
    case 'U': t.vLookAt.z += move; break;
    case 'O': t.vLookAt.z -= move; break;
    case '1':
    case '2':
    case '3': {
      const PredefinedView& view = kPredefinedViews[key - '1'];
      ws.m_strViewName = std::string(view.name);
      t = ws.m_bViewerGuides ? FramedView(view.setting, ws.tables.vtr3DCoordinate) : view.setting;
      break;
    }
    case 'P': ws.m_bPause = !ws.m_bPause; break;
    case 'R':
      ws.m_bRealTime = !ws.m_bRealTime;
      ws.m_nReplayStep = 0;
      ws.m_dwStartTime = ws.m_dwCurrentTime = ws.clock();
      break;
    case vk::Add:
    case vk::OemPlus:
      if (ws.m_nTrailLength < INT32_MAX) ++ws.m_nTrailLength;  // no bound a person can reach
      break;
    case vk::Subtract:
    case vk::OemMinus:
      if (ws.m_nTrailLength > 1) --ws.m_nTrailLength;
      break;
    case vk::F1: ToggleText(ws, 0x80); break;
    case vk::F2: ToggleText(ws, 0x40); break;
    case vk::F3: ToggleText(ws, 0x20); break;
    case vk::Shift:
    case vk::Control:
    case vk::Escape: break;  // Esc ends the loop before it gets here
    default:
      // The viewer stands still while the box is open.
      ws.Message(KeyHelpBoxText(ws.m_strKeyHelp, key, shift, ctrl), BoxIcon::Information);
      break;
  }
}
