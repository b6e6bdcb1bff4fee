// The configuration sheet "Zelvaro Configure Menu": the Position and Baseball pages over copies
// of the workspace's values, written back on OK or Apply.
#pragma once

class QWidget;
struct Workspace;

// Runs the sheet modally over parent; returns when it closes.
void RunConfigureSheet(Workspace& ws, QWidget* parent);
