/*
 * Draws the program's pictures in code rather than loading image files: toolbar images, menu
 * images, tray icons and the tile strip. Each small drawing is a function that paints in
 * coordinates around the centre (11, 11). Render hands it, with the wanted pixel size, to
 * platform::RenderIcon. Most menu images reuse the toolbar drawings at the menu size through
 * ToolbarImageAt. An index with no drawing yields a null pixmap. The tile picture places balls and
 * digits at the rects that MakeTileRects, BallTile and DigitTile give, in one strip of kTileCount
 * tiles.
 */
#include "pallimo/window/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "pallimo/window/grid_painter.h"
#include "platform/qt/icon_painting.h"
#include "platform/qt/program_icon.h"

namespace tivoran::window {

namespace {

using platform::DrawCentredText;
using platform::DrawDisc;
using platform::IconFont;

// Bold and semi-condensed, for text that must fit a narrow space: the CSV badge, the corner
// letters and the ball numbers. Families are tried in order.
QFont CondensedFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("IPAexGothic")});
    font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setStretch(QFont::SemiCondensed);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Converts the image painted by RenderIcon into a pixmap.
QPixmap Render(int size, const platform::IconDrawing& draw) {
    return QPixmap::fromImage(platform::RenderIcon(size, draw));
}

// A rounded badge with a soft top-to-bottom shade.
void Badge(QPainter& p, const QRectF& rect, const QColor& colour, double radius = 4.0) {
    // The gradient runs down the rect, from a lighter tone at the top to a darker one at the
    // bottom; the outline is darker still.
    QLinearGradient shade(rect.topLeft(), rect.bottomLeft());
    shade.setColorAt(0.0, colour.lighter(140));
    shade.setColorAt(1.0, colour.darker(115));
    p.setPen(QPen(colour.darker(160), 0.9));
    p.setBrush(shade);
    p.drawRoundedRect(rect, radius, radius);
}

// Round caps and joins give short, thick strokes rounded ends.
QPen Stroke(const QColor& colour, double width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// --- the single drawings -------------------------------------------------------------------

void DrawClose(QPainter& p) {
    // Both diagonals run from 11 − 3.8 to 11 + 3.8 on each axis, so the cross is centred on the
    // disc.
    DrawDisc(p, {11, 11}, 9.5, QColor(214, 58, 58));
    p.setPen(Stroke(Qt::white, 2.6));
    p.drawLine(QPointF(7.2, 7.2), QPointF(14.8, 14.8));
    p.drawLine(QPointF(14.8, 7.2), QPointF(7.2, 14.8));
}

// The shaft ends at 11.5, inside the arrowhead that starts at 10.6, so no gap shows between them.
// The bar below is drawn separately.
void DrawCheck(QPainter& p) {
    DrawDisc(p, {11, 11}, 9.5, QColor(44, 126, 214));
    p.setPen(Stroke(Qt::white, 2.6));
    p.drawLine(QPointF(11, 4.8), QPointF(11, 11.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(6.4, 10.6), QPointF(15.6, 10.6), QPointF(11, 15.6)}));
    p.setPen(Stroke(Qt::white, 1.8));
    p.drawLine(QPointF(6.5, 17.2), QPointF(15.5, 17.2));
}

// The glass is drawn first in white: two caps, then two triangles meeting at the centre (11, 11).
// Smaller sand triangles in the given colour go on top, one shrinking in the upper bulb and one
// piled in the lower.
void Hourglass(QPainter& p, const QColor& sand) {
    p.setPen(Stroke(Qt::white, 1.6));
    p.drawLine(QPointF(6.5, 4.8), QPointF(15.5, 4.8));
    p.drawLine(QPointF(6.5, 17.2), QPointF(15.5, 17.2));
    p.setBrush(Qt::white);
    p.setPen(Stroke(Qt::white, 1.0));
    p.drawPolygon(QPolygonF({QPointF(7.5, 5.5), QPointF(14.5, 5.5), QPointF(11, 11)}));
    p.drawPolygon(QPolygonF({QPointF(11, 11), QPointF(14.5, 16.5), QPointF(7.5, 16.5)}));
    p.setPen(Qt::NoPen);
    p.setBrush(sand);
    p.drawPolygon(QPolygonF({QPointF(9.2, 7.0), QPointF(12.8, 7.0), QPointF(11, 9.6)}));
    p.drawPolygon(QPolygonF({QPointF(11, 13.2), QPointF(13.6, 16.0), QPointF(8.4, 16.0)}));
}

void DrawCheckBusy(QPainter& p) {
    const QColor orange(232, 140, 40);
    DrawDisc(p, {11, 11}, 9.5, orange);
    // The sand is a shade darker than the disc, so it stays visible against it.
    Hourglass(p, orange.darker(110));
}

// The sheet's outline cuts off its top-right corner from (14, 1.5) to (18, 5.5), and the grey
// triangle fills that cut as a folded flap. The badge and its text share one rect, so the text is
// centred on the badge.
void DrawCsv(QPainter& p) {
    QPainterPath sheet;
    sheet.moveTo(4, 1.5);
    sheet.lineTo(14, 1.5);
    sheet.lineTo(18, 5.5);
    sheet.lineTo(18, 20.5);
    sheet.lineTo(4, 20.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(110, 110, 110), 0.9));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(QColor(215, 215, 215));
    p.drawPolygon(QPolygonF({QPointF(14, 1.5), QPointF(14, 5.5), QPointF(18, 5.5)}));
    p.setPen(QPen(QColor(170, 190, 210), 0.8));
    for (double y : {5.0, 8.0}) p.drawLine(QPointF(6, y), QPointF(12.5, y));
    Badge(p, QRectF(1.5, 10.5, 19, 8.5), QColor(40, 150, 70), 1.8);
    DrawCentredText(p, QRectF(1.5, 10.5, 19, 8.5), QStringLiteral("CSV"), CondensedFont(8),
                    Qt::white);
}

void DrawOptions(QPainter& p) {
    const QColor steel(120, 130, 145);
    p.save();
    // Translating to the centre makes every rotate() below turn around the gear's middle.
    p.translate(11, 11);
    p.setPen(QPen(steel.darker(150), 0.8));
    p.setBrush(steel);
    // Eight teeth, 45° apart, go once round (8 × 45 = 360). Each tooth spans y −10 to −5, so its
    // inner end lies under the radius-7 disc drawn next.
    for (int i = 0; i < 8; ++i) {
        p.drawRoundedRect(QRectF(-1.9, -10, 3.8, 5), 0.8, 0.8);
        p.rotate(45);
    }
    DrawDisc(p, {0, 0}, 7, steel);
    p.setPen(QPen(steel.darker(160), 0.8));
    p.setBrush(QColor(240, 242, 245));
    p.drawEllipse(QPointF(0, 0), 2.8, 2.8);
    // Undoes the translation and the rotations, so later drawing uses the untranslated coordinates
    // again.
    p.restore();
}

// A sister program: its initial on a badge of its own colour, its game in the corner.
void DrawSister(QPainter& p, const QColor& colour, const QString& initial, const QString& game) {
    // The white corner square is drawn after the badge and overlaps it. The initial is therefore
    // centred in the upper-left part, left clear of that corner.
    Badge(p, QRectF(1.5, 1.5, 19, 19), colour);
    DrawCentredText(p, QRectF(1.5, 0.5, 12.5, 14.5), initial, IconFont(12.5), Qt::white);
    p.setPen(QPen(colour.darker(150), 0.8));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(10.6, 10.6, 10.4, 10.4), 2.2, 2.2);
    DrawCentredText(p, QRectF(10.6, 10.8, 10.4, 10.4), game, CondensedFont(10), colour.darker(140));
}

void DrawSupportHome(QPainter& p) {
    p.setPen(QPen(QColor(120, 100, 70), 0.9));
    p.setBrush(QColor(250, 244, 228));
    p.drawRect(QRectF(5, 10, 12, 9.5));
    p.setBrush(QColor(150, 95, 50));
    p.drawRect(QRectF(9.5, 13.5, 3.2, 6));
    // The roof has an outer edge peaking at 2.5 and an inner one at 5.2, so it is filled as a
    // thick chevron band over the wall rather than as a solid triangle.
    QPainterPath roof;
    roof.moveTo(1.5, 11.5);
    roof.lineTo(11, 2.5);
    roof.lineTo(20.5, 11.5);
    roof.lineTo(18, 11.5);
    roof.lineTo(11, 5.2);
    roof.lineTo(4, 11.5);
    roof.closeSubpath();
    p.setPen(Stroke(QColor(30, 80, 150), 0.9));
    p.setBrush(QColor(44, 116, 200));
    p.drawPath(roof);
}

void DrawBankHome(QPainter& p) {
    const QColor gold(201, 160, 40);
    p.setPen(QPen(gold.darker(160), 0.8));
    p.setBrush(gold);
    p.drawPolygon(QPolygonF({QPointF(1.5, 8), QPointF(11, 2), QPointF(20.5, 8)}));
    p.drawRect(QRectF(2.5, 8, 17, 2));
    p.setBrush(gold.lighter(130));
    // Four columns at x = 4, 8, 12 and 16 stand between the beam and the base.
    for (double x : {4.0, 8.0, 12.0, 16.0}) p.drawRect(QRectF(x, 10.5, 2.2, 6.5));
    p.setBrush(gold);
    p.drawRect(QRectF(1.5, 17.5, 19, 2.6));
    // The yen sign is centred in the triangular pediment.
    DrawCentredText(p, QRectF(6, 3.6, 10, 4.6), QStringLiteral("¥"), IconFont(4.6), Qt::white);
}

void DrawMakerHome(QPainter& p) {
    DrawDisc(p, {11, 11}, 9.5, QColor(52, 140, 212));
    // Lines are white with alpha 220, so a little of the disc's blue shows through.
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.0));
    p.setBrush(Qt::NoBrush);
    // The narrow ellipse forms a meridian; the straight lines are the axis, the equator and two
    // parallels at y 6.5 and 15.5.
    p.drawEllipse(QPointF(11, 11), 4.2, 9.2);
    p.drawLine(QPointF(11, 1.8), QPointF(11, 20.2));
    p.drawLine(QPointF(1.8, 11), QPointF(20.2, 11));
    p.drawLine(QPointF(3.6, 6.5), QPointF(18.4, 6.5));
    p.drawLine(QPointF(3.6, 15.5), QPointF(18.4, 15.5));
}

void DrawHelp(QPainter& p) {
    DrawDisc(p, {11, 11}, 9.5, QColor(44, 126, 214));
    DrawCentredText(p, QRectF(1.5, 1.0, 19, 20), QStringLiteral("?"), IconFont(15), Qt::white);
}

void DrawShowData(QPainter& p) {
    p.setPen(QPen(QColor(100, 110, 125), 0.9));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2, 3, 18, 16));
    p.setBrush(QColor(44, 116, 200));
    p.drawRect(QRectF(2, 3, 18, 4));
    p.setPen(QPen(QColor(160, 170, 185), 0.8));
    // Row rules at y 11 and 15, a column rule at x 8, and two grey dots in the first row under the
    // blue header bar.
    for (double y : {11.0, 15.0}) p.drawLine(QPointF(2.5, y), QPointF(19.5, y));
    p.drawLine(QPointF(8, 7), QPointF(8, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 150, 150));
    for (double x : {10.5, 14.5}) p.drawEllipse(QPointF(x, 9), 1.5, 1.5);
}

void DrawLaunch(QPainter& p) {
    DrawDisc(p, {11, 11}, 9.5, QColor(46, 160, 80));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(8, 5.5), QPointF(16.5, 11), QPointF(8, 16.5)}));
}

void DrawInfo(QPainter& p) {
    DrawDisc(p, {11, 11}, 9.5, QColor(44, 126, 214));
    DrawCentredText(p, QRectF(1.5, 1.0, 19, 20), QStringLiteral("i"), IconFont(15), Qt::white);
}

void DrawUpdate(QPainter& p) {
    DrawDisc(p, {11, 11}, 9.5, QColor(46, 160, 80));
    p.setPen(Stroke(Qt::white, 2.2));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree. This starts at 60° and sweeps 270°
    // counterclockwise, leaving a 90° gap at the upper right where the arrowhead is drawn.
    p.drawArc(QRectF(5.5, 5.5, 11, 11), 60 * 16, 270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(11.5, 2.6), QPointF(17.2, 5.4), QPointF(12.2, 9.4)}));
}

// The size parameter lets MenuImage draw the same pictures at the menu size. The sister cases
// supply each badge's colour, its initial and its corner letter.
QPixmap ToolbarImageAt(int index, int size) {
    switch (index) {
        case kToolImageClose:
            return Render(size, DrawClose);
        case kToolImageCheck:
            return Render(size, DrawCheck);
        case kToolImageCsv:
            return Render(size, DrawCsv);
        case kToolImageOptions:
            return Render(size, DrawOptions);
        case kToolImageCarvelle:
            return Render(size, [](QPainter& p) {
                DrawSister(p, QColor(200, 55, 45), QStringLiteral("C"), QStringLiteral("6"));
            });
        case kToolImageFerrowind:
            return Render(size, [](QPainter& p) {
                DrawSister(p, QColor(22, 150, 130), QStringLiteral("F"), QStringLiteral("M"));
            });
        case kToolImageBrisolde:
            return Render(size, [](QPainter& p) {
                DrawSister(p, QColor(40, 150, 75), QStringLiteral("B"), QStringLiteral("4"));
            });
        case kToolImageQuastrel:
            return Render(size, [](QPainter& p) {
                DrawSister(p, QColor(135, 70, 170), QStringLiteral("Q"), QStringLiteral("4"));
            });
        case kToolImageDembrey:
            return Render(size, [](QPainter& p) {
                DrawSister(p, QColor(210, 95, 20), QStringLiteral("D"), QStringLiteral("3"));
            });
        case kToolImageSupportHome:
            return Render(size, DrawSupportHome);
        case kToolImageBankHome:
            return Render(size, DrawBankHome);
        case kToolImageMakerHome:
            return Render(size, DrawMakerHome);
        case kToolImageHelp:
            return Render(size, DrawHelp);
        case kToolImageCheckBusy:
            return Render(size, DrawCheckBusy);
        default:
            return {};
    }
}

// --- the tile picture ------------------------------------------------------------------------

void PaintBall(QPainter& p, const QRect& tile, int number) {
    // The highlight's centre sits up and to the left of the ball's centre, which gives the shading
    // a light source at the top left. Numbers below 10 use an 11-pixel font and 10 upward a
    // 10-pixel one, for example 9 at 11 and 10 at 10.
    const QPointF centre = QRectF(tile).center();
    QRadialGradient shade(centre + QPointF(-3.0, -3.5), 12.0);
    shade.setColorAt(0.0, QColor(252, 252, 252));
    shade.setColorAt(0.5, QColor(214, 214, 214));
    shade.setColorAt(1.0, QColor(150, 150, 150));
    p.setPen(QPen(QColor(118, 118, 118), 1.0));
    p.setBrush(shade);
    p.drawEllipse(centre, 8.2, 8.2);
    p.setFont(CondensedFont(number < 10 ? 11 : 10));
    p.setPen(QColor(28, 28, 28));
    // Adding 0.5 to the height moves the text's centre down by a quarter pixel.
    p.drawText(QRectF(tile).adjusted(0, 0, 0, 0.5), Qt::AlignCenter, QString::number(number));
}

void PaintDigit(QPainter& p, const QRect& tile, int digit) {
    // Insetting by 1 on every side leaves a pixel of the white background between neighbouring
    // digit tiles.
    const QRectF square = QRectF(tile).adjusted(1, 1, -1, -1);
    QLinearGradient shade(square.topLeft(), square.bottomLeft());
    shade.setColorAt(0.0, QColor(62, 72, 92));
    shade.setColorAt(1.0, QColor(26, 32, 46));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(square, 2.5, 2.5);
    p.setFont(IconFont(13));
    p.setPen(QColor(240, 242, 246));
    p.drawText(QRectF(tile).adjusted(0, 0, 0, 0.5), Qt::AlignCenter, QString::number(digit));
}

}  // namespace

QImage MakeTilePicture() {
    // One tile high and kTileCount tiles wide. RGB32 has no alpha, so the white fill is the
    // background of every tile that nothing paints.
    QImage picture(kTileSize * kTileCount, kTileSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const TileRectArray rects = MakeTileRects();
    // Balls 1 to kHighestBall and digits 0 to 9 each go to the rect of their tile index.
    for (int ball = 1; ball <= kHighestBall; ++ball)
        PaintBall(p, rects[static_cast<size_t>(BallTile(ball))], ball);
    for (int digit = 0; digit <= 9; ++digit)
        PaintDigit(p, rects[static_cast<size_t>(DigitTile(digit))], digit);
    // Ends painting explicitly before the image leaves the function.
    p.end();
    return picture;
}

QPixmap ToolbarImage(int index) {
    return ToolbarImageAt(index, kToolbarImageSize);
}

// Each image's position in the vector is its index, and an index without a drawing keeps its slot
// as a null pixmap.
std::vector<QPixmap> MakeToolbarImages() {
    std::vector<QPixmap> images;
    for (int i = 0; i < kToolbarImageCount; ++i) images.push_back(ToolbarImage(i));
    return images;
}

QPixmap MenuImage(int index) {
    const int size = kMenuImageSize;
    switch (index) {
        case kMenuImageShowData:
            return Render(size, DrawShowData);
        case kMenuImageOptions:
            return ToolbarImageAt(kToolImageOptions, size);
        case kMenuImageCheck:
            return ToolbarImageAt(kToolImageCheck, size);
        case kMenuImageLaunch:
            return Render(size, DrawLaunch);
        case kMenuImageCarvelle:
            return ToolbarImageAt(kToolImageCarvelle, size);
        case kMenuImageFerrowind:
            return ToolbarImageAt(kToolImageFerrowind, size);
        case kMenuImageBrisolde:
            return ToolbarImageAt(kToolImageBrisolde, size);
        case kMenuImageQuastrel:
            return ToolbarImageAt(kToolImageQuastrel, size);
        case kMenuImageDembrey:
            return ToolbarImageAt(kToolImageDembrey, size);
        // The versions and about entries share the same info drawing.
        case kMenuImageVersions:
            return Render(size, DrawInfo);
        case kMenuImageAbout:
            return Render(size, DrawInfo);
        case kMenuImageUpdate:
            return Render(size, DrawUpdate);
        // The home-pages entry reuses the maker's globe, as does the maker's own entry.
        case kMenuImageHomePages:
            return ToolbarImageAt(kToolImageMakerHome, size);
        case kMenuImageSupportHome:
            return ToolbarImageAt(kToolImageSupportHome, size);
        case kMenuImageBankHome:
            return ToolbarImageAt(kToolImageBankHome, size);
        case kMenuImageMakerHome:
            return ToolbarImageAt(kToolImageMakerHome, size);
        case kMenuImageHelp:
            return ToolbarImageAt(kToolImageHelp, size);
        // Exit reuses the toolbar's close drawing.
        case kMenuImageExit:
            return ToolbarImageAt(kToolImageClose, size);
        default:
            return {};
    }
}

std::vector<QPixmap> MakeMenuImages() {
    std::vector<QPixmap> images;
    for (int i = 0; i < kMenuImageCount; ++i) images.push_back(MenuImage(i));
    return images;
}

// The idle tray icon is the program's own icon at the menu size.
QIcon MakeIdleIcon() {
    return QIcon(QPixmap::fromImage(platform::ProgramIconImage(kMenuImageSize)));
}

// The busy icon is the same drawing as the toolbar's busy check.
QIcon MakeBusyIcon() {
    return QIcon(Render(kMenuImageSize, DrawCheckBusy));
}

// Two frames with the same mark, differing only in their ball and mark colours.
std::array<QIcon, 2> MakeAlertFrames() {
    return {QIcon(Render(kMenuImageSize,
                         [](QPainter& p) {
                             platform::DrawMarkBall(p, QColor(220, 50, 50), QStringLiteral("!"),
                                                    Qt::white);
                         })),
            QIcon(Render(kMenuImageSize, [](QPainter& p) {
                platform::DrawMarkBall(p, QColor(245, 200, 30), QStringLiteral("!"),
                                       QColor(120, 60, 0));
            }))};
}

}  // namespace tivoran::window
