/*
 * Paints the programs' icon, a blue disc with a white "T", through DrawMarkBall on the 22-unit
 * square. RenderIcon renders it at each size, and ProgramIcon gathers the 16, 32 and 48 pixel
 * images into one QIcon.
 */
#include "platform/qt/program_icon.h"

#include <QPixmap>

#include "platform/qt/icon_painting.h"

namespace tivoran::platform {

void DrawMarkBall(QPainter& p, const QColor& colour, const QString& sign, const QColor& ink) {
    DrawDisc(p, {11, 11}, 10, colour);
    DrawCentredText(p, QRectF(1, 0.5, 20, 21), sign, IconFont(14), ink);
}

QImage ProgramIconImage(int size) {
    return RenderIcon(size, [](QPainter& p) {
        DrawMarkBall(p, QColor(44, 126, 214), QStringLiteral("T"), Qt::white);
    });
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : kProgramIconSizes)
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

}  // namespace tivoran::platform
