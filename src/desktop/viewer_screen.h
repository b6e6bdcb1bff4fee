// The 3D viewer drawn with OpenGL in the place of the window's video screen.
#pragma once

#include <QtGui/QImage>

class QWidget;
struct Workspace;

// Runs the viewer over screen until Esc or a mouse press ends it. Returns its last frame, which
// the video screen keeps showing until the video is drawn again; a null image when the viewer
// did not run.
QImage RunDesktopViewer(Workspace& ws, QWidget* screen);
