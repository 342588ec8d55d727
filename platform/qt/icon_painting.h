// The drawing kit of the programs' pictures: each picture is drawn once on a square of
// kIconUnits units and rendered at whatever pixel size a toolbar, a menu, a tray or a window
// frame asks for. Needs a QGuiApplication (fonts).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>

namespace tivoran::platform {

inline constexpr double kIconUnits = 22.0;
using IconDrawing = std::function<void(QPainter&)>;

// `draw` scaled onto a transparent size x size image, antialiased.
QImage RenderIcon(int size, const IconDrawing& draw);

// The pictures' sans-serif font, its size in units.
QFont IconFont(double pixelSize, bool bold = true);

// A shiny disc: light at the upper left, the colour at the rim.
void DrawDisc(QPainter& p, QPointF centre, double radius, const QColor& colour);

// `text` centred in `rect`.
void DrawCentredText(QPainter& p, const QRectF& rect, const QString& text, const QFont& font,
                     const QColor& colour);

}  // namespace tivoran::platform
