// The programs' own icon, one artwork for pallimo, quendle and sorrick: a blue lottery ball with
// a white "T". It is their windows' icon, pallimo's idle tray icon and, rendered at build time,
// the menu entry's icon. Needs a QGuiApplication (fonts).
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QString>

namespace tivoran::platform {

// The window-icon sizes of ProgramIcon.
inline constexpr int kProgramIconSizes[] = {16, 32, 48};

// The icon at size x size pixels.
QImage ProgramIconImage(int size);
// The icon at the window-icon sizes: what every window of the programs carries.
QIcon ProgramIcon();

// A ball drawn as the icon's is, with another colour and sign (pallimo's tray alerts), on the
// 22-unit square of icon_painting.h.
void DrawMarkBall(QPainter& p, const QColor& colour, const QString& sign, const QColor& ink);

}  // namespace tivoran::platform
