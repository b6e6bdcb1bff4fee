// The viewer's start, loop and clean-up.
#include "viewer/viewer.h"

#include <filesystem>

#include "video/status_codes.h"
#include "video/video.h"

namespace {

// One trail vertex: the position of a table row.
struct CustomVertex {
  float x, y, z;
};
static_assert(sizeof(CustomVertex) == 12);

// Stores the code in m_hr and hands it back, so a call can be recorded and tested in one
// expression; m_hr holds the latest recorded result.
HRESULT Keep(Workspace& ws, HRESULT code) {
  ws.m_hr = code;
  return code;
}

}  // namespace

void ResetViewerState(Workspace& ws) {
  ws.m_nTrailLength = 50;
  ws.m_nReplayStep = 0;
  ws.m_bPause = false;
  ws.m_bRealTime = true;
  ws.m_strViewName = std::string(kPredefinedViews[0].name);
  ws.m_camSmoothed = ws.m_camTarget = kPredefinedViews[0].setting;
  ws.m_byTextFlags = 0xFF;
  if (ws.m_bViewerGuides) {
    ws.m_camSmoothed = ws.m_camTarget = FramedView(kPredefinedViews[0].setting, ws.tables.vtr3DCoordinate);
    // The key overlay has been read once; F1 brings it back.
    if (ws.m_nViewerStarts > 0) ws.m_byTextFlags &= uint8_t(~0x80);
  }
}

std::string FindViewerResource(const Workspace& ws, const ViewerHost& host, const std::string& name) {
  namespace fs = std::filesystem;
  // With an error_code, is_regular_file answers false for a path it cannot examine instead of
  // throwing, and the search goes on.
  std::error_code error;
  const fs::path first = fs::path(ws.m_szStartDir) / "res" / name;
  if (fs::is_regular_file(first, error)) return first.string();
  for (const std::string& folder : host.ResourceDirectories()) {
    const fs::path candidate = fs::path(folder) / name;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return first.string();
}

HRESULT D3D_Initialization(Workspace& ws, ViewerHost& host) {
  // Drops whatever an earlier start left, so the new device begins with no old resources; the
  // material count is cleared separately because D3D_Cleanup leaves it alone.
  D3D_Cleanup(ws);
  ws.g_dwNumMaterial = 0;
  ResetViewerState(ws);
  ws.g_pD3D = host.CreateFactory();
  if (!ws.g_pD3D) return E_FAIL;
  // A success code with an empty device pointer counts as failure too; the caller gets E_FAIL
  // while m_hr keeps the code CreateDevice gave.
  if (FAILED(Keep(ws, ws.g_pD3D->CreateDevice(&ws.g_pD3DDevice))) || !ws.g_pD3DDevice) return E_FAIL;
  ws.g_pD3DDevice->SetRenderState(RenderState::CullMode, kCullNone);  // both faces
  ws.g_pD3DDevice->SetRenderState(RenderState::ZEnable, 1);
  D3D_CreateFont(ws);  // without a font the viewer runs without texts
  return S_OK;
}

HRESULT D3D_CreateFont(Workspace& ws) {
  const FontDescription font{14, 900, false, "DejaVu Sans"};
  const HRESULT hr = Keep(ws, ws.g_pD3DDevice->CreateFont(font, &ws.g_pD3DFont));
  if (FAILED(hr)) {
    ws.g_pD3DFont.reset();
    ShowFailedCommand(ws, hr, "g_pD3DDevice->CreateFont({14, 900, false, \"DejaVu Sans\"}, &g_pD3DFont)");
  }
  return hr;
}

// Only a mesh failure ends the start. A texture that fails is shown and its slot left empty, and
// the result is still S_OK. Slot i belongs to material i, so untextured materials keep an empty
// slot too.
HRESULT D3D_LoadMesh(Workspace& ws, const ViewerHost& host) {
  std::vector<std::string> textureFiles;
  HRESULT hr = Keep(ws, ws.g_pD3DDevice->LoadMeshFromX(FindViewerResource(ws, host, "Baseball.x"), &ws.g_pMesh,
                                                       &textureFiles));
  if (FAILED(hr)) {
    ws.g_pMesh.reset();
    return ShowFailedCommand(ws, hr, "g_pD3DDevice->LoadMeshFromX(\"res/Baseball.x\", &g_pMesh, &textureFiles)");
  }
  ws.g_dwNumMaterial = uint32_t(textureFiles.size());
  ws.g_pMeshTexture.clear();
  ws.g_pMeshTexture.resize(textureFiles.size());
  // Every textured material gets the one texture file, whatever name the mesh gives.
  const std::string texture = FindViewerResource(ws, host, "tiger.bmp");
  for (size_t i = 0; i < textureFiles.size(); ++i) {
    if (textureFiles[i].empty()) continue;
    hr = Keep(ws, ws.g_pD3DDevice->CreateTextureFromFile(texture, &ws.g_pMeshTexture[i]));
    if (FAILED(hr)) {
      ws.g_pMeshTexture[i].reset();
      ShowFailedCommand(ws, hr, "g_pD3DDevice->CreateTextureFromFile(\"res/tiger.bmp\", &g_pMeshTexture[i])");
    }
  }
  return S_OK;
}

HRESULT D3D_CreateTrailBuffer(Workspace& ws) {
  const std::vector<SpacePoint>& rows = ws.tables.vtr3DCoordinate;
  // Multiplied in 64 bits so the limit check below sees the true size: 357,913,941 rows need
  // 4,294,967,292 bytes and pass; one more row exceeds 32 bits and becomes E_OUTOFMEMORY without
  // asking the device.
  const uint64_t bytes = uint64_t(rows.size()) * sizeof(CustomVertex);
  HRESULT hr = bytes > UINT32_MAX ? E_OUTOFMEMORY
                                  : ws.g_pD3DDevice->CreateVertexBuffer(uint32_t(bytes), &ws.g_pD3DVB);
  if (FAILED(Keep(ws, hr))) {
    ws.g_pD3DVB.reset();
    return ShowFailedCommand(
        ws, hr, "g_pD3DDevice->CreateVertexBuffer((int)vtr3DCoordinate.size()*sizeof(CustomVertex), &g_pD3DVB)");
  }
  void* pVertices = nullptr;
  hr = Keep(ws, ws.g_pD3DVB->Lock(0, uint32_t(bytes), &pVertices));
  if (FAILED(hr))
    return ShowFailedCommand(
        ws, hr, "g_pD3DVB->Lock(0, (int)vtr3DCoordinate.size()*sizeof(CustomVertex), (void**)&pVertices)");
  CustomVertex* vertices = static_cast<CustomVertex*>(pVertices);
  for (size_t i = 0; i < rows.size(); ++i) vertices[i] = {rows[i].X, rows[i].Y, rows[i].Z};
  return Keep(ws, ws.g_pD3DVB->Unlock());
}

// Runs before a start, after a failed one and at the normal end, so it has to accept a partly
// filled workspace.
void D3D_Cleanup(Workspace& ws) {
  // The layer keeps what a resource needs alive, so the factory and the device may go first.
  ws.g_pD3D.reset();
  ws.g_pD3DDevice.reset();
  ws.g_pD3DVB.reset();
  ws.g_pGroundVB.reset();
  ws.g_nGroundSegments = 0;
  ws.g_pMeshTexture.clear();
  ws.g_pMeshTexture.shrink_to_fit();
  ws.g_pMesh.reset();
  ws.g_pD3DFont.reset();
}

HRESULT Run3DViewer(Workspace& ws, ViewerHost& host) {
  ws.m_strKeyHelp = KeyHelpText();
  const HRESULT hr = D3D_Initialization(ws, host);
  if (FAILED(hr)) {
    ShowFailedCommand(ws, hr, "D3D_Initialization(host)");
    D3D_Cleanup(ws);
    return E_FAIL;
  }
  // The trail buffer is not tried once the mesh has failed; either way the device and font made so
  // far are released.
  if (FAILED(D3D_LoadMesh(ws, host)) || FAILED(D3D_CreateTrailBuffer(ws))) {
    D3D_Cleanup(ws);
    return E_FAIL;
  }
  if (ws.m_bViewerGuides) D3D_CreateGroundBuffer(ws);
  // Counted only after the mesh and trail exist, and after ResetViewerState has read the old
  // value, so the first start, or a retry after a failed first one, still shows the key overlay.
  ++ws.m_nViewerStarts;
  // One clock reading serves both, so the replay starts with no time elapsed.
  ws.m_dwStartTime = ws.m_dwCurrentTime = ws.clock();
  ws.m_bViewerShown = true;
  // Each pass takes at most one message and, unless paused, draws one frame. While paused, waiting
  // messages are taken one after another, and only an empty queue leads to WaitMessage.
  for (;;) {
    ViewerMessage message;
    const bool taken = host.TakeMessage(&message);
    if (taken && message.kind == ViewerMessage::ButtonDown) break;
    if (taken && message.kind == ViewerMessage::KeyDown) {
      if (message.key == vk::Escape) break;
      HandleViewerKey(ws, message.key, message.shift, message.ctrl);
    }
    if (!ws.m_bPause)
      D3D_Render(ws);
    else if (!taken)
      host.WaitMessage();  // a paused viewer waits for input instead of spinning
  }
  D3D_Cleanup(ws);
  return S_OK;
}
