// The 3D viewer drawn with OpenGL in the place of the window's video screen.
#pragma once

#include <QtGui/QImage>
#include <string>
#include <vector>

class QWidget;
struct Workspace;

// Runs the viewer over screen until Esc or a mouse press ends it. Returns its last frame, which
// the video screen keeps showing until the video is drawn again; a null image when the viewer
// did not run.
QImage RunDesktopViewer(Workspace& ws, QWidget* screen);

// The folders searched for Baseball.x and tiger.bmp when the start-up directory's res/ has
// none; at first the res/ installed beside the executable (where the build copies it).
std::vector<std::string>& ViewerResourceFolders();
