// A label that reports clicks and the mouse entering and leaving it, so that the form can give
// its own labels a link's look and action.
#pragma once

#include <QLabel>

namespace tivoran::sorrick {

class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LinkLabel(QWidget* parent = nullptr);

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

}  // namespace tivoran::sorrick
