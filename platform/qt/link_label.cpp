/*
 * Turns a press and release of the left button into a clicked signal, and passes the mouse
 * entering and leaving on as signals. pressed_ carries the press over to the release.
 */
#include "platform/qt/link_label.h"

#include <QMouseEvent>

namespace tivoran::platform {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {}

void LinkLabel::SetLook(const QColor& colour, bool bold, bool underline) {
    QFont f = font();
    f.setBold(bold);
    f.setUnderline(underline);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

// A click is a left press and release on the label, as with a button.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Cleared on every release, so a later release without its own press is never a click.
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Emitted only after the base class has handled the release.
    if (click) emit clicked();
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    emit mouseEntered();
}

void LinkLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    emit mouseLeft();
}

}  // namespace tivoran::platform
