// The commands of the "Operation" and "Tracing" groups and the slot operations other
// subsystems call. Each command begins with UpdateData(TRUE) as the window's convention says.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workspace/workspace.h"

// --- image slots ---
ImageBuffer* FindSlot(Workspace& ws, std::string_view name);
// Allocates the six slots afresh at m_nWidth x m_nHeight, every byte 0.
void AllocateSlots(Workspace& ws);
void ResizePicture(Workspace& ws, int scale);
void RenderSlot(Workspace& ws, const ImageBuffer* buffer, int scale);

void CmdDisplay(Workspace& ws);      // "Display"
void CmdClear(Workspace& ws);        // "Clear" of the primary slot
void CmdCopy(Workspace& ws);         // "Copy" primary into secondary
void CmdBackupImage(Workspace& ws);  // "Backup Image": "Current Frame" into "Previous Frame"
void CmdExport(Workspace& ws);       // "Export": save dialog, then the primary slot as a bitmap
void CmdScaleChanged(Workspace& ws); // text change of "Scale (%):"
// The named slot becomes "Primary:" (written back to the window) and is displayed.
void DisplayAsPrimary(Workspace& ws, const char* slot);

// Writes a slot to m_szBitmapFile; a failure is shown in a box. False when nothing was written.
bool WriteSlotBitmap(Workspace& ws, const ImageBuffer& buffer);

// After every file dialog that the front end really showed (ShowsFileDialogs): back to
// m_szStartDir, or "Error changing working directory!".
void RestoreStartDirectory(Workspace& ws);

// --- tracking tables ---
enum class TextMode { Show, Write };
// Show: the table text into m_strInfo. Write: the file form into m_szTextFile (a failure is
// shown in a box and returns false; nothing is left half-written).
bool OutputTableText(Workspace& ws, std::string_view name, TextMode mode);
// Import of the file at path into the named table, reported as the Import button reports it.
// Returns the ImportTableText result, or -1 when the file could not be read (also shown).
int ImportTableFile(Workspace& ws, std::string_view name, const std::string& path);

void CmdTracingDisplay(Workspace& ws);  // "Display" of the Tracing group
void CmdTracingClear(Workspace& ws);    // "Clear" of the Tracing group
void CmdTracingExport(Workspace& ws);   // "Export" of the Tracing group
void CmdTracingImport(Workspace& ws);   // "Import" of the Tracing group

// --- the menu's exports ---
// One save dialog per name, in order; a confirmed one writes that table's text file or that
// slot's bitmap.
void ExportSelectedTables(Workspace& ws, const std::vector<std::string>& tables);
void ExportSelectedBitmaps(Workspace& ws, const std::vector<std::string>& slots);
