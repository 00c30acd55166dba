#include "resources/CommandIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <array>

namespace resources {

namespace {

// The list's transparent colour, never used in a drawing.
const QColor kBackground(255, 0, 255);

const QColor kGreen(0, 140, 40);
const QColor kBlue(20, 80, 200);
const QColor kRed(200, 20, 20);
const QColor kYellow(240, 200, 40);
const QColor kGrey(90, 90, 90);
const QColor kPaper(250, 250, 250);
const QColor kDatabase(70, 130, 180);

void Document(QPainter& p, int x, int y, int w, int h) {
  p.setPen(kGrey);
  p.setBrush(kPaper);
  p.drawRect(x, y, w - 1, h - 1);
  p.setPen(QColor(150, 150, 150));
  for (int line = y + 3; line < y + h - 2; line += 2) p.drawLine(x + 2, line, x + w - 3, line);
}

void Database(QPainter& p, int x, int y, int w, int h, const QColor& colour = kDatabase) {
  p.setPen(colour.darker(140));
  p.setBrush(colour);
  p.drawRect(x, y + 2, w - 1, h - 5);
  p.drawEllipse(x, y + h - 5, w - 1, 4);
  p.setBrush(colour.lighter(140));
  p.drawEllipse(x, y, w - 1, 4);
}

// An arrow of width 5 from (x, y0) to (x, y1) along the column x (downwards when y1 > y0).
void VerticalArrow(QPainter& p, int x, int y0, int y1, const QColor& colour) {
  const int dir = y1 > y0 ? 1 : -1;
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRect(
      QRect(QPoint(x - 1, std::min(y0, y1 - 3 * dir)), QPoint(x + 1, std::max(y0, y1 - 3 * dir))));
  p.drawPolygon(
      QPolygon({QPoint(x - 4, y1 - 3 * dir), QPoint(x + 4, y1 - 3 * dir), QPoint(x, y1 + dir)}));
}

void Tray(QPainter& p) {
  p.setPen(kGrey);
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(1, 11, 13, 3);
}

void Folder(QPainter& p) {
  p.setPen(QColor(150, 110, 0));
  p.setBrush(kYellow.darker(115));
  p.drawRect(1, 3, 6, 2);
  p.drawRect(1, 4, 13, 9);
  p.setBrush(kYellow);
  p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
}

void Cross(QPainter& p, int x, int y, int size) {
  p.setPen(QPen(kRed, 2));
  p.drawLine(x, y, x + size, y + size);
  p.drawLine(x + size, y, x, y + size);
}

void Plus(QPainter& p, int x, int y, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRect(x + 2, y, 2, 6);
  p.drawRect(x, y + 2, 6, 2);
}

void Gear(QPainter& p, const QColor& colour) {
  p.setPen(QPen(colour, 3));
  for (int angle = 0; angle < 180; angle += 45) {
    p.save();
    p.translate(8, 8);
    p.rotate(angle);
    p.drawLine(-7, 0, 7, 0);
    p.restore();
  }
  p.setPen(colour.darker(130));
  p.setBrush(colour);
  p.drawEllipse(3, 3, 10, 10);
  p.setBrush(kBackground);
  p.drawEllipse(6, 6, 4, 4);
}

void Turtle(QPainter& p) {
  p.setPen(QColor(20, 90, 20));
  p.setBrush(QColor(120, 190, 60));
  p.drawEllipse(11, 6, 4, 4);  // head
  p.drawRect(2, 11, 2, 2);     // legs
  p.drawRect(9, 11, 2, 2);
  p.setBrush(QColor(40, 120, 40));
  p.drawChord(1, 3, 12, 12, 0, 180 * 16);  // shell
  p.setPen(QColor(170, 220, 120));
  p.drawLine(4, 6, 10, 6);
  p.drawLine(7, 4, 7, 8);
}

void Letter(QPainter& p, const QString& text, const QColor& colour, int size = 9) {
  QFont font;
  font.setPixelSize(size);
  font.setBold(true);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
}

// A statement of the copy-SQL menu: a table grid with the statement's initial.
void Statement(QPainter& p, const QString& initial) {
  p.setPen(kGrey);
  p.setBrush(kPaper);
  p.drawRect(1, 1, 13, 13);
  p.setBrush(QColor(200, 220, 250));
  p.drawRect(1, 1, 13, 3);
  Letter(p, initial, kBlue, 10);
}

void Draw(QPainter& p, int id) {
  switch (id) {
    case 0:  // import: into the database
      Tray(p);
      VerticalArrow(p, 7, 0, 10, kGreen);
      break;
    case 1:  // export: out of the database
      Tray(p);
      VerticalArrow(p, 7, 10, 1, kBlue);
      break;
    case 2:  // delete objects
    case 25:
      Document(p, 1, 1, 10, 13);
      Cross(p, 7, 7, 7);
      break;
    case 3:  // open the project folder
      Folder(p);
      break;
    case 4:  // the add-in's settings
      Gear(p, kGrey);
      break;
    case 5:  // import the selected object
      Document(p, 6, 2, 9, 13);
      VerticalArrow(p, 3, 1, 12, kGreen);
      break;
    case 6:  // export the selected object
      Document(p, 1, 2, 9, 13);
      VerticalArrow(p, 12, 13, 2, kBlue);
      break;
    case 7:  // SQL of the selection
    case 8:
      Database(p, 1, 1, 14, 14);
      Letter(p, "S", Qt::white, 10);
      break;
    case 9:  // log: the history as lines with a clock
      Document(p, 1, 1, 11, 14);
      p.setPen(kBlue);
      p.setBrush(Qt::white);
      p.drawEllipse(8, 8, 7, 7);
      p.drawLine(11, 10, 11, 12);
      p.drawLine(11, 12, 13, 12);
      break;
    case 10:  // changes: two versions side by side
      Document(p, 0, 1, 8, 13);
      Document(p, 8, 1, 8, 13);
      p.setPen(kRed);
      p.drawLine(2, 7, 5, 7);
      p.setPen(kGreen);
      p.drawLine(10, 7, 13, 7);
      p.drawLine(11, 6, 11, 8);
      break;
    case 11:  // add files
      Document(p, 1, 1, 10, 13);
      Plus(p, 9, 9, kGreen);
      break;
    case 12:  // update: down from the repository
      Database(p, 3, 9, 10, 7, kDatabase);
      VerticalArrow(p, 8, 0, 8, kGreen);
      break;
    case 13:  // commit: up into the repository
      Database(p, 3, 9, 10, 7, kDatabase);
      VerticalArrow(p, 8, 8, 0, kRed);
      break;
    case 15: {  // revert: back along a curve
      p.setPen(QPen(kRed, 2));
      p.setBrush(Qt::NoBrush);
      p.drawArc(3, 3, 11, 10, 90 * 16, -270 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(kRed);
      p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(7, 0), QPoint(7, 7)}));
      break;
    }
    case 16:  // repository browser: a magnifier
      p.setPen(QPen(kGrey, 2));
      p.setBrush(QColor(200, 230, 255));
      p.drawEllipse(1, 1, 9, 9);
      p.drawLine(9, 9, 14, 14);
      break;
    case 17:  // properties of the folder
      Document(p, 2, 1, 12, 14);
      Letter(p, "P", kBlue, 9);
      break;
    case 18:  // TortoiseSVN's settings: a wrench
      p.setPen(QPen(kGrey, 3));
      p.drawLine(4, 12, 11, 5);
      p.setPen(QPen(kGrey, 2));
      p.setBrush(Qt::NoBrush);
      p.drawArc(9, 1, 6, 6, 135 * 16, 270 * 16);
      break;
    case 19:  // about
      p.setPen(kBlue.darker(130));
      p.setBrush(kBlue);
      p.drawEllipse(1, 1, 13, 13);
      Letter(p, "i", Qt::white, 11);
      break;
    case 20:  // create a project: a new database with a star
      Database(p, 1, 3, 11, 12);
      p.setPen(Qt::NoPen);
      p.setBrush(kYellow);
      p.drawPolygon(QPolygon({QPoint(12, 0), QPoint(13, 3), QPoint(16, 4), QPoint(13, 5),
                              QPoint(12, 8), QPoint(11, 5), QPoint(8, 4), QPoint(11, 3)}));
      break;
    case 21:  // update to a revision
      Database(p, 5, 9, 10, 7);
      VerticalArrow(p, 9, 0, 8, kGreen);
      Letter(p, "#", kGrey, 8);
      break;
    case 22:  // clean-up: a broom
      p.setPen(QPen(QColor(140, 90, 30), 2));
      p.drawLine(12, 1, 6, 9);
      p.setPen(Qt::NoPen);
      p.setBrush(kYellow.darker(110));
      p.drawPolygon(QPolygon({QPoint(4, 8), QPoint(9, 11), QPoint(5, 15), QPoint(0, 13)}));
      break;
    case 23:  // the repository wizard: a magic wand
      p.setPen(QPen(Qt::black, 2));
      p.drawLine(2, 14, 10, 6);
      p.setPen(QPen(kYellow.darker(120), 1));
      p.drawLine(12, 1, 12, 7);
      p.drawLine(9, 4, 15, 4);
      p.drawLine(10, 2, 14, 6);
      p.drawLine(14, 2, 10, 6);
      break;
    case 24:  // put the database under version control
      Database(p, 1, 1, 11, 14);
      Plus(p, 10, 9, kGreen);
      break;
    case 26:  // rename: text with a cursor
      p.setPen(kGrey);
      p.setBrush(Qt::white);
      p.drawRect(0, 4, 15, 8);
      Letter(p, "ab", kBlue, 8);
      p.setPen(Qt::black);
      p.drawLine(13, 3, 13, 13);
      break;
    case 27:  // the TortoiseSVN popups
    case 36:
      Turtle(p);
      break;
    case 29:
      Statement(p, "C");
      break;
    case 30:
      Statement(p, "A");
      break;
    case 31:
      Statement(p, "D");
      p.setPen(kRed);
      p.drawLine(2, 13, 13, 13);
      break;
    case 32:
      Statement(p, "S");
      break;
    case 33:
      Statement(p, "I");
      break;
    case 34:
      Statement(p, "U");
      break;
    case 35:
      Statement(p, "X");
      break;
    default:  // numbers without a command of their own (14, 28): the add-in's mark
      p.setPen(kGrey);
      p.setBrush(QColor(230, 230, 230));
      p.drawRoundedRect(1, 1, 13, 13, 3, 3);
      Letter(p, "T", kGreen, 10);
      break;
  }
}

}  // namespace

QImage CommandIcon(int commandId) {
  if (commandId < 0 || commandId >= kCommandIconCount) return {};
  QImage image(kCommandIconSize, kCommandIconSize, QImage::Format_RGB32);
  image.fill(kBackground);
  {
    QPainter painter(&image);
    Draw(painter, commandId);
  }
  // The bottom-left pixel names the transparent colour of the whole list.
  image.setPixelColor(0, kCommandIconSize - 1, kBackground);
  return image;
}

}  // namespace resources
