// The data module: its picture lists, the command-bar faces drawn from them, the property
// contexts and the check states that the grids show.
#include <QPainter>

#include <set>

#include "dialogs/DialogFixture.h"
#include "dialogs/uDMTavro.h"
#include "foundation/uObjectKinds.h"

namespace dialogtest {
namespace {

using tavro::TDMTavro;

// A picture list as one image, eight pictures a row at twice their size, kept for a look.
void SaveSheet(const std::vector<QIcon>& icons, const std::string& name) {
  // Each picture takes a 40-pixel cell, eight to a row, and the row count rounds up. For 37
  // pictures that is (37+7)/8 = 5 rows, giving a 320x200 sheet. Each picture is drawn at 32x32
  // with its index written below it.
  constexpr int cell = 40;
  QImage sheet(8 * cell, ((static_cast<int>(icons.size()) + 7) / 8) * cell, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  for (std::size_t i = 0; i < icons.size(); ++i) {
    const int x = static_cast<int>(i % 8) * cell;
    const int y = static_cast<int>(i / 8) * cell;
    painter.drawPixmap(x + 4, y + 2, icons[i].pixmap(16, 16).scaled(32, 32));
    painter.drawText(x + 2, y + cell - 1, QString::number(i));
  }
  painter.end();
  EXPECT_TRUE(sheet.save(QString::fromStdString((ScreenshotFolder() / (name + ".png")).string())));
}

TEST(DMTavroPictures, EveryIndexHasAPictureOfItsOwn) {
  const TDMTavro dm;
  // Each list must hold exactly its expected number of pictures: 18, 37 and 8.
  const std::pair<const std::vector<QIcon>*, std::size_t> lists[] = {
      {&dm.ilObjects(), 18}, {&dm.ilIcons(), 37}, {&dm.ilProps(), 8}};
  for (const auto& [list, size] : lists) {
    ASSERT_EQ(list->size(), size);
    std::set<QString> seen;
    for (std::size_t i = 0; i < list->size(); ++i) {
      const QImage image = (*list)[i].pixmap(16, 16).toImage();
      EXPECT_EQ(image.size(), QSize(16, 16)) << i;
      // Pictures that look alike would not tell the indexes apart (two unused commands aside).
      QString key;
      // The raw bytes of the first 64 bytes of all 16 scan lines form the key. fromLatin1 maps
      // each byte to one character, so identical pixels give identical keys.
      for (int y = 0; y < 16; ++y) {
        key += QString::fromLatin1(reinterpret_cast<const char*>(image.constScanLine(y)), 64);
      }
      // In the 37-picture list, indexes 14 and 28 are left out of the uniqueness check.
      if (size != 37 || (i != 14 && i != 28)) {
        EXPECT_TRUE(seen.insert(key).second) << "picture " << i << " of the list of " << size;
      }
    }
  }
  SaveSheet(dm.ilObjects(), "ilObjects");
  SaveSheet(dm.ilIcons(), "ilIcons");
  SaveSheet(dm.ilProps(), "ilProps");
}

TEST(DMTavroPictures, AButtonFaceIsOpaqueWithAMaskOfItsBackground) {
  const TDMTavro dm;
  const auto [bitmap, mask] = dm.ButtonFace(0);
  ASSERT_FALSE(bitmap.isNull());
  EXPECT_FALSE(bitmap.hasAlphaChannel());
  // A white mask pixel marks the background. More than 20 black mask dots show that the face
  // itself is opaque.
  EXPECT_EQ(mask.pixel(0, 15), qRgb(255, 255, 255)) << "the key pixel is transparent";
  int faceDots = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) faceDots += mask.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
  }
  EXPECT_GT(faceDots, 20) << "the picture itself shows";
  // Index 37 is one past the last picture and -1 is below the first, so both give a null bitmap.
  EXPECT_TRUE(dm.ButtonFace(37).first.isNull());
  EXPECT_TRUE(dm.ButtonFace(-1).first.isNull());
}

TEST(DMTavroProps, ContextsShowTheirTextAndSortTheConnectionFirst) {
  EXPECT_EQ(tavro::PropertyContextText(0), "CurrentDb.Properties");
  EXPECT_EQ(tavro::PropertyContextText(7), "CurrentProject.Connection");
  // 0x80|6 is masked to 6, which gives "References", while 8 is beyond the known contexts and
  // gives "<?>".
  EXPECT_EQ(tavro::PropertyContextText(0x80 | 6), "References") << "only the low seven bits";
  EXPECT_EQ(tavro::PropertyContextText(8), "<?>");
  // The connection context sorts first with 0, ahead of CurrentDb.Properties with 1.
  EXPECT_EQ(tavro::PropertyContextSort(7), 0);
  EXPECT_EQ(tavro::PropertyContextSort(0), 1);
  EXPECT_EQ(tavro::PropertyContextSort(6), 7);
}

TEST(DMTavroTables, CheckStatesFollowAppendsAndClosing) {
  TDMTavro dm;
  tavro::TObjectTable& forms = *dm.ObjectTable(2);
  int changes = 0;
  QObject::connect(&forms, &tavro::TMemTable::checkedChanged, [&] { ++changes; });
  // BeginUpdate and EndUpdate fold the three appends into one checkedChanged signal. The second
  // SetChecked(1) changes nothing and sends no signal, while the inversion sends one, so the total
  // is 3. After the inversion, rows 0 and 2 are checked.
  forms.BeginUpdate();
  for (const char* name : {"a", "b", "c"}) {
    tavro::TObjectRow row;
    row.ObjectType = 2;
    row.ObjectName = name;
    forms.Append(std::move(row));
  }
  forms.EndUpdate();
  forms.SetChecked(1, true);
  forms.SetChecked(1, true);
  EXPECT_EQ(forms.CheckedCount(), 1);
  forms.InvertChecked();
  EXPECT_EQ(forms.CheckedCount(), 2);
  EXPECT_FALSE(forms.IsChecked(1));
  EXPECT_EQ(forms.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(changes, 3) << "one for the appends, one per change, none for a repeated check";
  // Closing empties the rows and the checks but keeps the table object. The properties kind and
  // index 16 have no table at all.
  dm.CloseAllTables();
  EXPECT_EQ(forms.rowCount(), 0);
  EXPECT_EQ(forms.CheckedCount(), 0);
  EXPECT_EQ(dm.ObjectTable(tavro::okProperties), nullptr);
  EXPECT_EQ(dm.ObjectTable(16), nullptr);
}

}  // namespace
}  // namespace dialogtest
