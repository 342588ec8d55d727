// A label that reports clicks and the mouse entering and leaving it, so that a form can give its
// own labels a link's look and action.
#pragma once

#include <QColor>
#include <QLabel>

namespace tivoran::platform {

class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // The link looks set the font colour and style as a whole.
    void SetLook(const QColor& colour, bool bold, bool underline);

  signals:
    void clicked();
    void mouseEntered();
    void mouseLeft();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    bool pressed_ = false;
};

// The colour of a link under the mouse.
inline const QColor kLinkNavy{0, 0, 128};

}  // namespace tivoran::platform
