/*
 * Renders pictures drawn in kIconUnits units into square images. RenderIcon sets up an antialiased
 * painter that maps units to pixels and hands it to the drawing. The drawing then uses IconFont,
 * DrawDisc and DrawCentredText with those same units.
 */
#include "platform/qt/icon_painting.h"

#include <QRadialGradient>
#include <algorithm>

namespace tivoran::platform {

QImage RenderIcon(int size, const IconDrawing& draw) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Dividing by the double kIconUnits keeps the scale fractional: a 44-pixel image gives 2, so
    // one unit is two pixels, and 16 pixels gives about 0.727.
    p.scale(size / kIconUnits, size / kIconUnits);
    draw(p);
    p.end();
    return image;
}

QFont IconFont(double pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("IPAexGothic")});
    // Rounds to the nearest whole size, never below 1: 0.4 gives 1, 7.6 gives 8.
    font.setPixelSize(std::max(1, static_cast<int>(pixelSize + 0.5)));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void DrawDisc(QPainter& p, QPointF centre, double radius, const QColor& colour) {
    // The focus sits up and left of centre and the radius reaches past the rim, so the far edge
    // fades toward the darker tone.
    QRadialGradient shade(centre + QPointF(-radius * 0.35, -radius * 0.4), radius * 1.35);
    shade.setColorAt(0.0, colour.lighter(165));
    shade.setColorAt(0.55, colour);
    shade.setColorAt(1.0, colour.darker(135));
    p.setPen(QPen(colour.darker(160), 0.9));
    p.setBrush(shade);
    p.drawEllipse(centre, radius, radius);
}

void DrawCentredText(QPainter& p, const QRectF& rect, const QString& text, const QFont& font,
                     const QColor& colour) {
    p.setFont(font);
    p.setPen(colour);
    p.drawText(rect, Qt::AlignCenter, text);
}

}  // namespace tivoran::platform
