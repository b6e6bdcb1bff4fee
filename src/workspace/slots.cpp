// The "Operation" group: the image slots shown, cleared, copied, backed up and exported.
#include <algorithm>

#include "workspace/commands.h"
#include "workspace/files.h"

namespace {

// Makes the copy a "Backup Image" still owes "Previous Frame".
void FinishBackup(Workspace& ws) {
  if (!ws.m_bBackupPending) return;
  ws.m_bBackupPending = false;
  ws.m_pPreviousFrame->bytes = ws.m_pCurrentFrame->bytes;
}

}  // namespace

ImageBuffer* FindSlot(Workspace& ws, std::string_view name) {
  // In the order of kSlotNames.
  std::unique_ptr<ImageBuffer>* slots[6] = {&ws.m_pCurrentFrame, &ws.m_pPreviousFrame, &ws.m_pTemporary,
                                            &ws.m_pCandidateMap, &ws.m_pSpline,        &ws.m_pResultPicture};
  for (int i = 0; i < 6; ++i)
    if (kSlotNames[i] == name) {
      if (i < 2) FinishBackup(ws);
      return slots[i]->get();
    }
  return nullptr;
}

void AllocateSlots(Workspace& ws) {
  ws.m_bBackupPending = false;
  for (auto* slot : {&ws.m_pCurrentFrame, &ws.m_pPreviousFrame, &ws.m_pTemporary, &ws.m_pCandidateMap,
                     &ws.m_pSpline, &ws.m_pResultPicture})
    *slot = std::make_unique<ImageBuffer>(ws.m_nWidth, ws.m_nHeight);
}

void ResizePicture(Workspace& ws, int scale) {
  const PictureSize size = ScaledPictureSize(ws.m_nWidth, ws.m_nHeight, scale);
  ws.m_nPictureWidth = size.width;
  ws.m_nPictureHeight = size.height;
  ws.ui->ResizePicture(size.width, size.height);
}

void RenderSlot(Workspace& ws, const ImageBuffer* buffer, int scale) {
  if (!ws.m_bVideoOpen) return;
  if (buffer) ws.ui->ShowPicture(*buffer, ClampScale(scale), ws.m_nPictureWidth, ws.m_nPictureHeight);
  ws.m_bShowingResult = buffer && buffer == ws.m_pResultPicture.get();
}

void CmdDisplay(Workspace& ws) {
  ws.UpdateData(true);
  RenderSlot(ws, FindSlot(ws, ws.m_strPrimary), ws.m_nScale);
}

void DisplayAsPrimary(Workspace& ws, const char* slot) {
  ws.UpdateData(true);
  ws.m_strPrimary = slot;
  ws.UpdateData(false);
  CmdDisplay(ws);
}

void CmdClear(Workspace& ws) {
  ws.UpdateData(true);
  if (ImageBuffer* slot = FindSlot(ws, ws.m_strPrimary)) ClearImage(*slot);
  CmdDisplay(ws);
}

void CmdCopy(Workspace& ws) {
  ws.UpdateData(true);
  ImageBuffer* primary = FindSlot(ws, ws.m_strPrimary);
  ImageBuffer* secondary = FindSlot(ws, ws.m_strSecondary);
  if (primary && secondary && primary != secondary && primary->size() == secondary->size())
    std::copy(primary->bytes.begin(), primary->bytes.end(), secondary->bytes.begin());
  CmdDisplay(ws);
}

void CmdBackupImage(Workspace& ws) {
  ws.UpdateData(true);
  const ImageBuffer* current = ws.m_pCurrentFrame.get();
  const ImageBuffer* previous = ws.m_pPreviousFrame.get();
  // The copy waits for whoever needs it first (see m_bBackupPending).
  if (current && previous && current->size() == previous->size()) ws.m_bBackupPending = true;
}

void RestoreStartDirectory(Workspace& ws) {
  // The working directory belongs to the whole process: only a real dialog moves it.
  if (!ws.ui->ShowsFileDialogs()) return;
  if (!ChangeDirectory(ws.m_szStartDir)) ws.Message("Error changing working directory!");
}

bool WriteSlotBitmap(Workspace& ws, const ImageBuffer& buffer) {
  std::string error;
  if (WriteBitmapFile(buffer, ws.m_szBitmapFile, &error)) return true;
  ws.Message(Format("Cannot write the bitmap file \"%s\": %s", ws.m_szBitmapFile.c_str(), error.c_str()),
             BoxIcon::Error);
  return false;
}

void CmdExport(Workspace& ws) {
  ws.UpdateData(true);
  // Without a picture there is nothing to write: say so rather than take a name for nothing.
  const ImageBuffer* primary = FindSlot(ws, ws.m_strPrimary);
  if (!primary || primary->bytes.empty()) {
    ws.Message("Please Select a File First!", BoxIcon::Warning);
    return;
  }
  ExportSelectedBitmaps(ws, {ws.m_strPrimary});
}

void CmdScaleChanged(Workspace& ws) {
  if (!ws.m_pMedia) return;  // the picture is sized only while a video is open
  ws.UpdateData(true);
  ResizePicture(ws, ws.m_nScale);
}
