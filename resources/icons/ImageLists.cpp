/*
 * Draws the add-in's three picture lists in code. Each public function hands a list of Picture
 * descriptions to DrawAll, which draws them in order through Draw. Draw starts from a transparent
 * canvas made by Blank, lets DrawShape paint the shape with a darker edge and an optional label,
 * and lets DrawMark lay the mark over it. It then clears the key pixel. A picture's index in the
 * returned vector is its position in the list.
 */
#include "resources/icons/ImageLists.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <string_view>

namespace tavro::resources {
namespace {

// What a picture shows: a shape in a colour, optionally with a short label on it.
enum class Shape { Badge, Grid, Window, Sheet, Tray, Cross, Folder, Cylinder, Gear, Squares };
// The overlay drawn after the shape; In and Out are both arrows, and only their direction differs.
enum class Mark { None, In, Out, Link, Plus, Query };

// The colour is written as 0xRRGGBB; QColor::fromRgb ignores the alpha byte, so these values draw
// opaque. An empty label draws no text.
struct Picture {
  Shape shape;
  QRgb colour;
  std::string_view label = {};
  Mark mark = Mark::None;
};

// Premultiplied ARGB filled with transparent, so every pixel that no shape touches stays fully
// transparent.
QImage Blank() {
  QImage image(kImageSize, kImageSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// An empty label draws nothing. Labels of two or more characters get a 7-pixel font and single
// characters a 10-pixel one, so "SQL" is drawn at 7 px and "M" at 10 px. The text is centred in
// the box.
void DrawLabel(QPainter& p, const QRectF& box, std::string_view label, const QColor& colour) {
  if (label.empty()) return;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(label.size() > 1 ? 7 : 10);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter, QString::fromLatin1(label.data(), int(label.size())));
}

// Both arrows sit in the column around x = 8. Down: the shaft runs from y 0 to 6 and the head from
// 6 to 11. Up: the head runs from 0 to 5 and the shaft from 5 to 11.
void DrawArrow(QPainter& p, bool down, const QColor& colour) {
  // A vertical arrow over the upper part of the picture.
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const QPolygonF head =
      down ? QPolygonF({{4, 6}, {12, 6}, {8, 11}}) : QPolygonF({{4, 5}, {12, 5}, {8, 0}});
  p.drawPolygon(head);
  p.drawRect(down ? QRectF(6.5, 0, 3, 6) : QRectF(6.5, 5, 3, 6));
}

void DrawMark(QPainter& p, Mark mark) {
  const QColor dark(30, 30, 30);
  switch (mark) {
    case Mark::None:
      return;
    case Mark::In:
    case Mark::Out:
      // In points down and Out points up; both use the same green.
      DrawArrow(p, mark == Mark::In, QColor(20, 140, 40));
      return;
    case Mark::Link: {
      // A chain link in the lower right corner.
      p.setBrush(Qt::NoBrush);
      // Two overlapping outlined ellipses, at x 8.5 and x 11, form the link.
      p.setPen(QPen(dark, 1.5));
      p.drawEllipse(QRectF(8.5, 10.5, 4, 3));
      p.drawEllipse(QRectF(11, 10.5, 4, 3));
      return;
    }
    // A vertical bar (x 11..13, y 8..15) and a horizontal bar (x 8.5..15.5, y 10.5..12.5) cross in
    // the lower-right corner.
    case Mark::Plus:
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(20, 150, 40));
      p.drawRect(QRectF(11, 8, 2, 7));
      p.drawRect(QRectF(8.5, 10.5, 7, 2));
      return;
    case Mark::Query:
      // A single "?", so DrawLabel uses the 10-pixel font, centred in the lower-right quarter.
      DrawLabel(p, QRectF(8, 7, 8, 9), "?", QColor(120, 20, 140));
      return;
  }
}

// Pen and brush start as the edge (colour.darker(160)) and the fill colour; cases override them as
// needed. Half-pixel coordinates such as 1.5 centre the 1-pixel strokes on whole pixels under
// antialiasing.
void DrawShape(QPainter& p, const Picture& picture) {
  const QColor colour = QColor::fromRgb(picture.colour);
  const QColor edge = colour.darker(160);
  p.setPen(QPen(edge, 1));
  p.setBrush(colour);
  switch (picture.shape) {
    case Shape::Badge:
      p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
      DrawLabel(p, QRectF(1, 1, 14, 14), picture.label, Qt::white);
      break;
    case Shape::Grid:
      // White table body with a header band in the colour. fillRect ignores the pen, so the band
      // has no outline. Two column lines and two row lines divide the body below the band.
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 2.5, 13, 11));
      p.fillRect(QRectF(2, 3, 12, 3), colour);
      for (const double x : {5.5, 10.5}) p.drawLine(QPointF(x, 6), QPointF(x, 13));
      for (const double y : {8.5, 11.0}) p.drawLine(QPointF(2, y), QPointF(14, y));
      break;
    case Shape::Window:
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 2.5, 13, 11));
      // Header band in the colour, then a lighter field and an edge-coloured line inside the white
      // body.
      p.fillRect(QRectF(2, 3, 12, 3), colour);
      p.fillRect(QRectF(4, 8, 6, 2), colour.lighter(130));
      p.fillRect(QRectF(4, 11, 8, 1), edge);
      break;
    case Shape::Sheet: {
      // Outline of a page whose top-right corner is cut off at (10, 1.5)–(12.5, 4).
      QPainterPath sheet;
      sheet.moveTo(3.5, 1.5);
      sheet.lineTo(10, 1.5);
      sheet.lineTo(12.5, 4);
      sheet.lineTo(12.5, 14.5);
      sheet.lineTo(3.5, 14.5);
      sheet.closeSubpath();
      p.setBrush(Qt::white);
      p.drawPath(sheet);
      // The ruled lines use the plain colour, and the label uses the darker edge colour so it
      // stands out from them.
      p.setPen(QPen(colour, 1));
      for (const double y : {5.5, 7.5, 9.5, 11.5}) p.drawLine(QPointF(5, y), QPointF(11, y));
      DrawLabel(p, QRectF(3, 3, 10, 11), picture.label, edge);
      break;
    }
    case Shape::Tray:
      p.setBrush(colour);
      p.drawRect(QRectF(1.5, 11.5, 13, 3));
      break;
    case Shape::Cross:
      // The pen takes the fill colour rather than the edge, 3 px wide with round caps.
      p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
      p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
      break;
    case Shape::Folder: {
      // Tab from x 1.5 to 7.5 on top of the body; the line at y 7.5 separates the flap.
      QPainterPath folder;
      folder.moveTo(1.5, 3.5);
      folder.lineTo(6, 3.5);
      folder.lineTo(7.5, 5);
      folder.lineTo(14.5, 5);
      folder.lineTo(14.5, 13.5);
      folder.lineTo(1.5, 13.5);
      folder.closeSubpath();
      p.drawPath(folder);
      p.drawLine(QPointF(1.5, 7.5), QPointF(14.5, 7.5));
      break;
    }
    case Shape::Cylinder:
      // Body rectangle, then the bottom ellipse, then a lighter top ellipse drawn last so it
      // covers the body's upper end.
      p.drawRect(QRectF(2.5, 4, 10, 9));
      p.drawEllipse(QRectF(2.5, 11, 10, 3));
      p.setBrush(colour.lighter(140));
      p.drawEllipse(QRectF(2.5, 2, 10, 4));
      break;
    case Shape::Gear:
      p.setPen(QPen(edge, 3, Qt::SolidLine, Qt::FlatCap));
      // Four 14-pixel strokes through the centre (8, 8) at 0, 45, 90 and 135 degrees give eight
      // teeth. save/restore keeps each rotation from carrying over to the next stroke or to the
      // body.
      for (int a = 0; a < 4; ++a) {
        p.save();
        p.translate(8, 8);
        p.rotate(45.0 * a);
        p.drawLine(QPointF(-7, 0), QPointF(7, 0));
        p.restore();
      }
      p.setPen(QPen(edge, 1));
      // The filled body covers the inner ends of the strokes, and the white hub is drawn over it.
      p.drawEllipse(QRectF(3, 3, 10, 10));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(6, 6, 4, 4));
      break;
    case Shape::Squares: {
      // Ignores picture.colour. i % 2 picks the column and i / 2 the row, so i = 3 gives a square
      // at (8.5, 8.5).
      const QRgb colours[] = {0x2f6fdb, 0xe08a1e, 0x2a9d4b, 0xc0392b};
      for (int i = 0; i < 4; ++i) {
        p.setBrush(QColor::fromRgb(colours[i]));
        p.setPen(QPen(QColor::fromRgb(colours[i]).darker(150), 1));
        p.drawRect(QRectF(1.5 + (i % 2) * 7, 1.5 + (i / 2) * 7, 5, 5));
      }
      break;
    }
  }
}

QImage Draw(const Picture& picture) {
  QImage image = Blank();
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawShape(p, picture);
    DrawMark(p, picture.mark);
  }
  // The background key pixel stays background whatever the shape covered.
  image.setPixel(0, kImageSize - 1, qRgba(0, 0, 0, 0));
  return image;
}

// Pictures are drawn in list order, so a picture's position in the list is its index in the
// result.
std::vector<QImage> DrawAll(std::initializer_list<Picture> pictures) {
  std::vector<QImage> images;
  images.reserve(pictures.size());
  for (const Picture& picture : pictures) images.push_back(Draw(picture));
  return images;
}

}  // namespace

// 18 pictures; positions 16 and 17 must stay equal to kLinkedTableImage and kAllKindsImage.
std::vector<QImage> DrawObjectImages() {
  return DrawAll({
      {Shape::Grid, 0x2f6fdb},                     // 0 table
      {Shape::Grid, 0x8e44ad, {}, Mark::Query},    // 1 query
      {Shape::Window, 0xe08a1e},                   // 2 form
      {Shape::Sheet, 0x2a9d4b},                    // 3 report
      {Shape::Badge, 0xc0392b, "M"},               // 4 macro
      {Shape::Sheet, 0x34495e, "{}"},              // 5 module
      {Shape::Badge, 0x16a085, "W"},               // 6 data access page
      {Shape::Window, 0x7f8c8d, {}, Mark::Query},  // 7 view
      {Shape::Badge, 0x5d6d7e, "Dg"},              // 8 diagram
      {Shape::Badge, 0x6c3483, "SP"},              // 9 stored procedure
      {Shape::Badge, 0x1f618d, "fx"},              // 10 function
      {Shape::Badge, 0xb7950b, "1:n"},             // 11 relation
      {Shape::Badge, 0x884ea0, "Mn"},              // 12 command bar
      {Shape::Gear, 0x95a5a6},                     // 13 database properties
      {Shape::Badge, 0x117a65, "IE"},              // 14 import/export specification
      {Shape::Grid, 0xd35400, {}, Mark::Plus},     // 15 data macro
      {Shape::Grid, 0x2f6fdb, {}, Mark::Link},     // 16 linked table
      {Shape::Squares, 0},                         // 17 all kinds
  });
}

// 37 pictures, one per command number 0..36. Removing or reordering an entry shifts the picture of
// every later command.
std::vector<QImage> DrawCommandImages() {
  return DrawAll({
      {Shape::Tray, 0x2a9d4b, {}, Mark::In},        // 0 import
      {Shape::Tray, 0x2f6fdb, {}, Mark::Out},       // 1 export
      {Shape::Cross, 0xc0392b},                     // 2 delete
      {Shape::Folder, 0xf4c542},                    // 3 open folder
      {Shape::Gear, 0x95a5a6},                      // 4 settings
      {Shape::Sheet, 0x2a9d4b, {}, Mark::In},       // 5 import one object
      {Shape::Sheet, 0x2f6fdb, {}, Mark::Out},      // 6 export one object
      {Shape::Badge, 0x8e44ad, "SQL"},              // 7 SQL statement menu
      {Shape::Badge, 0x8e44ad, "SQ"},               // 8 SQL statement
      {Shape::Badge, 0x2e86c1, "Log"},              // 9 log
      {Shape::Badge, 0xca6f1e, "Df"},               // 10 modifications
      {Shape::Badge, 0x27ae60, "+"},                // 11 add
      {Shape::Cylinder, 0x27ae60, {}, Mark::In},    // 12 update
      {Shape::Cylinder, 0xc0392b, {}, Mark::Out},   // 13 commit
      {Shape::Badge, 0x7f8c8d, "?"},                // 14 (unused)
      {Shape::Badge, 0xd35400, "Rv"},               // 15 revert
      {Shape::Badge, 0x1f618d, "Br"},               // 16 repository browser
      {Shape::Badge, 0x5d6d7e, "Pr"},               // 17 properties
      {Shape::Gear, 0x2a9d4b},                      // 18 version-control settings
      {Shape::Cylinder, 0xf4c542, {}, Mark::Plus},  // 19 about / new project header
      {Shape::Cylinder, 0x2f6fdb, {}, Mark::Plus},  // 20 create project
      {Shape::Badge, 0x2e86c1, "#"},                // 21 revision
      {Shape::Badge, 0x7d6608, "Cl"},               // 22 clean-up
      {Shape::Badge, 0x6c3483, "Wz"},               // 23 repository wizard
      {Shape::Cylinder, 0x16a085},                  // 24 add database
      {Shape::Cross, 0xe74c3c},                     // 25 delete one object
      {Shape::Badge, 0x566573, "ab"},               // 26 rename
      {Shape::Badge, 0x1e8449, "T"},                // 27 version-control menu
      {Shape::Badge, 0x7f8c8d, "?"},                // 28 (unused)
      {Shape::Badge, 0x27ae60, "Cr"},               // 29 CREATE
      {Shape::Badge, 0x2e86c1, "Al"},               // 30 ALTER
      {Shape::Badge, 0xc0392b, "Dr"},               // 31 DROP
      {Shape::Badge, 0x8e44ad, "Se"},               // 32 SELECT
      {Shape::Badge, 0x16a085, "In"},               // 33 INSERT
      {Shape::Badge, 0xca6f1e, "Up"},               // 34 UPDATE
      {Shape::Badge, 0x922b21, "De"},               // 35 DELETE
      {Shape::Badge, 0x1e8449, "t"},                // 36 version-control menu of one object
  });
}

// 8 pictures, one per property context.
std::vector<QImage> DrawPropertyImages() {
  return DrawAll({
      {Shape::Cylinder, 0x2f6fdb},                  // 0 database properties
      {Shape::Badge, 0xe08a1e, "Pj"},               // 1 project properties
      {Shape::Badge, 0x2a9d4b, "Si"},               // 2 summary information
      {Shape::Badge, 0x8e44ad, "Ud"},               // 3 user-defined properties
      {Shape::Sheet, 0x34495e, "VB"},               // 4 VBA project
      {Shape::Gear, 0x95a5a6},                      // 5 host options
      {Shape::Badge, 0xb7950b, "Rf"},               // 6 references
      {Shape::Cylinder, 0x16a085, {}, Mark::Link},  // 7 server connection
  });
}

}  // namespace tavro::resources
