/*
 * Draws the tray's pictures in code. Each icon is one 16 × 16 pixmap, on a transparent ground,
 * holding an antialiased filled circle with a darker ring.
 */
#include "pallimo/window/tray_art.h"

#include <QPainter>
#include <QPixmap>

namespace tivoran::window {

namespace {
QIcon Ball(const QColor& fill, const QColor& ring) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ring, 1.5));
    p.setBrush(fill);
    // The 13-pixel circle at 1.5, with half of the 1.5-wide pen outside it, still ends inside the
    // 16 pixels.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.end();
    return QIcon(pixmap);
}
}  // namespace

QIcon IdleTrayIcon() {
    return Ball(QColor(0x3c, 0x9d, 0x4e), QColor(0x1e, 0x5a, 0x2a));
}
QIcon BusyTrayIcon() {
    return Ball(QColor(0xf0, 0xa0, 0x30), QColor(0x90, 0x58, 0x10));
}
// Frame 0 gives the first picture, and any other value gives the second.
QIcon AlertFrame(int frame) {
    return frame == 0 ? Ball(QColor(0xe0, 0x30, 0x30), QColor(0x80, 0x10, 0x10))
                      : Ball(QColor(0xff, 0xe0, 0x40), QColor(0x90, 0x70, 0x10));
}

}  // namespace tivoran::window
