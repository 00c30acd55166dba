// Custom command bars as files: the round trip through the stand-in with nested controls and
// both kinds of face, the golden file, the user's clipboard kept, built-in and pop-up bars,
// renames and replacement, and bad files.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <string>

#include "addin/host/Office.h"
#include "engine/formats/FormatsFixture.h"
#include "engine/objectio/ObjectIOFixture.h"
#include "engine/uCommandBarFormat.h"
#include "engine/uObjectIO.h"
#include "foundation/uObjectKinds.h"
#include "platform/xml/Xml.h"
#include "standins/access/ui/CommandBars.h"
#include "standins/access/ui/Host.h"

namespace enginetest {
namespace {

namespace office = host::office;
using tavro::okBar;

// A face of its own: a 16 x 16 picture in four colours.
QImage Face() {
  QImage image(16, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      image.setPixel(x, y, qRgb(x < 8 ? 200 : 20, y < 8 ? 40 : 180, (x + y) % 2 ? 255 : 0));
    }
  }
  return image;
}

office::ControlOptions Control(office::MsoControlType type, const std::string& parameter = {}) {
  office::ControlOptions options;
  options.type = type;
  options.parameter = parameter;
  return options;
}

office::BarOptions Bar(const std::string& name,
                       office::MsoBarPosition position = office::msoBarTop) {
  office::BarOptions options;
  options.name = name;
  options.position = position;
  return options;
}

template <typename T>
std::shared_ptr<T> As(const std::shared_ptr<office::CommandBarControl>& control) {
  auto typed = std::dynamic_pointer_cast<T>(control);
  if (!typed) throw std::runtime_error("the control is not of the expected type");
  return typed;
}

class CommandBarFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.NewDatabase();
    standin::StandinCommandBars::Options options;
    options.version = 11;
    env_.App().SetCommandBars(standin::StandinCommandBars::Create(options));
    ASSERT_TRUE(Bars());
  }

  std::shared_ptr<office::CommandBars> Bars() { return env_.App().CommandBars(); }
  fs::path FileOf(const std::string& name) const {
    return env_.Project() / tavro::ObjectFileName(tavro::KindLetter(okBar), name);
  }

  // A toolbar with a button of a built-in face, a button with a face of its own, a pop-up
  // with two items and a combo box.
  std::shared_ptr<office::CommandBar> MakeToolbar(const std::string& name) {
    auto bar = Bars()->Add(Bar(name, office::msoBarTop));
    auto controls = bar->Controls();
    auto open = As<office::CommandBarButton>(controls->Add(Control(office::msoControlButton)));
    open->SetCaption("&Kunden");
    open->SetFaceId(59);
    open->SetOnAction("=OpenCustomers()");
    open->SetTag("open");
    open->SetTooltipText(
        "Kunden \xC3\xB6"
        "ffnen");
    open->SetStyle(office::msoButtonIconAndCaption);
    open->SetParameter("lost on a bar");
    auto drawn = As<office::CommandBarButton>(controls->Add(Control(office::msoControlButton)));
    drawn->SetCaption("Bericht");
    drawn->SetPicture(Face());
    drawn->SetBeginGroup(true);
    auto more = As<office::CommandBarPopup>(controls->Add(Control(office::msoControlPopup)));
    more->SetCaption("Mehr");
    auto first = more->Controls()->Add(Control(office::msoControlButton, "kept"));
    first->SetCaption("Erstens");
    As<office::CommandBarButton>(first)->SetFaceId(23);
    auto second = more->Controls()->Add(Control(office::msoControlButton));
    second->SetCaption("Zweitens");
    As<office::CommandBarButton>(second)->SetFaceId(24);
    auto choice =
        As<office::CommandBarComboBox>(controls->Add(Control(office::msoControlComboBox)));
    choice->SetCaption("Jahr");
    choice->AddItem("2025");
    choice->AddItem("2026");
    choice->SetDropDownLines(4);
    return bar;
  }

  ObjectIOEnvironment env_{11};
};

TEST_F(CommandBarFormatTest, ANestedBarMakesTheRoundTripAndKeepsTheClipboard) {
  MakeToolbar("Kunden");
  QGuiApplication::clipboard()->setText("what the user copied");

  ASSERT_TRUE(tavro::ExportObject(okBar, "Kunden"));
  const std::string written = ReadBytes(FileOf("Kunden"));
  EXPECT_EQ(written, FormatGolden("B_Kunden.def", written));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "what the user copied");

  ASSERT_TRUE(tavro::DeleteObject(okBar, "Kunden"));
  EXPECT_FALSE(tavro::ObjectExists(okBar, "Kunden"));
  ASSERT_TRUE(tavro::ImportObject(okBar, "Kunden"));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "what the user copied");
  ASSERT_TRUE(tavro::ObjectExists(okBar, "Kunden"));

  auto controls = Bars()->Item("Kunden")->Controls();
  ASSERT_EQ(controls->Count(), 4);
  EXPECT_EQ(As<office::CommandBarButton>(controls->Item(2))
                ->Picture()
                .convertToFormat(QImage::Format_RGB32),
            Face());
  // A custom button on the bar loses its parameter; one inside a pop-up keeps it.
  EXPECT_EQ(controls->Item(1)->Parameter(), "");
  auto popup = As<office::CommandBarPopup>(controls->Item(3));
  ASSERT_EQ(popup->Controls()->Count(), 2);
  EXPECT_EQ(popup->Controls()->Item(1)->Parameter(), "kept");
  EXPECT_EQ(popup->Controls()->Item(2)->Caption(), "Zweitens");

  // Apart from the parameter that a bar's button loses and the entries of the combo box's list
  // (which the file does not hold), the bar comes back as it was.
  ASSERT_TRUE(tavro::ExportObject(okBar, "Kunden"));
  std::string expected = written;
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"<Parameter value=\"lost on a bar\" />",
                                            "<Parameter value=\"\" />"},
        {"<ListCount value=\"2\" />", "<ListCount value=\"0\" />"}}) {
    ASSERT_NE(expected.find(from), std::string::npos) << from;
    expected.replace(expected.find(from), from.size(), to);
  }
  EXPECT_EQ(ReadBytes(FileOf("Kunden")), expected);
}

TEST_F(CommandBarFormatTest, FacesAreWrittenAsFaceIdOrImageData) {
  MakeToolbar("Kunden");
  const std::string text = tavro::WriteCommandBar("Kunden");
  const pugi::xml_document document = platform::LoadXmlString(text);
  const auto controls = document.document_element().child("Controls").children("Control");
  auto it = controls.begin();
  const pugi::xml_node withId = *it++;
  const pugi::xml_node withPicture = *it++;
  EXPECT_EQ(std::string(withId.child("FaceId").attribute("value").value()), "59");
  EXPECT_FALSE(withId.child("ImageData"));
  EXPECT_FALSE(withPicture.child("FaceId"));
  ASSERT_TRUE(withPicture.child("ImageData"));
  // The element's text as written (the parser would turn its CR LF into LF).
  const std::size_t start = text.find("<ImageData>") + 11;
  const std::string image = text.substr(start, text.find("</ImageData>") - start);
  ASSERT_FALSE(image.empty());
  // MIME form: lines of 76 characters joined by CR LF, none after the last.
  for (std::size_t start = 0, end; start < image.size(); start = end + 2) {
    end = image.find("\r\n", start);
    if (end == std::string::npos) {
      EXPECT_LE(image.size() - start, 76u);
      break;
    }
    EXPECT_EQ(end - start, 76u);
  }
  EXPECT_EQ(image.substr(0, 2), "Qk");  // "BM", the start of a Windows bitmap file
}

TEST_F(CommandBarFormatTest, OnlyPopupBarsHaveAdaptiveMenu) {
  MakeToolbar("Kunden");
  auto menu = Bars()->Add(Bar("Kontext", office::msoBarPopup));
  menu->Controls()->Add(Control(office::msoControlButton))->SetCaption("Eins");
  ASSERT_EQ(menu->Type(), office::msoBarTypePopup);
  EXPECT_NE(tavro::WriteCommandBar("Kontext").find("<AdaptiveMenu value="), std::string::npos);
  EXPECT_EQ(tavro::WriteCommandBar("Kunden").find("<AdaptiveMenu"), std::string::npos);

  ASSERT_TRUE(tavro::ExportObject(okBar, "Kontext"));
  ASSERT_TRUE(tavro::DeleteObject(okBar, "Kontext"));
  ASSERT_TRUE(tavro::ImportObject(okBar, "Kontext"));
  EXPECT_EQ(Bars()->Item("Kontext")->Type(), office::msoBarTypePopup);
}

TEST_F(CommandBarFormatTest, ABuiltInBarGivesAnEmptyFileThatDoesNotImport) {
  std::string builtIn;
  for (int i = 1; i <= Bars()->Count() && builtIn.empty(); ++i) {
    if (Bars()->Item(i)->BuiltIn()) builtIn = Bars()->Item(i)->Name();
  }
  ASSERT_FALSE(builtIn.empty());
  ASSERT_TRUE(tavro::ExportObject(okBar, builtIn));
  EXPECT_EQ(fs::file_size(FileOf(builtIn)), 0u);
  env_.ClearLog();
  EXPECT_FALSE(tavro::ImportObject(okBar, builtIn));
  EXPECT_EQ(env_.CountLog("[WRN] Error importing toolbar"), 1);
}

// With Overwrite off the bar of that name is renamed to the next free name; with it on, it is
// replaced.
TEST_F(CommandBarFormatTest, AnExistingBarIsRenamedOrReplaced) {
  MakeToolbar("Kunden");
  ASSERT_TRUE(tavro::ExportObject(okBar, "Kunden"));
  Bars()->Add(Bar("Kunden1"));
  env_.Settings().Overwrite = false;
  ASSERT_TRUE(tavro::ImportObject(okBar, "Kunden"));
  EXPECT_TRUE(Bars()->Find("Kunden2"));
  EXPECT_EQ(Bars()->Item("Kunden2")->Controls()->Count(), 4);
  EXPECT_EQ(Bars()->Item("Kunden")->Controls()->Count(), 4);

  env_.Settings().Overwrite = true;
  const int count = Bars()->Count();
  ASSERT_TRUE(tavro::ImportObject(okBar, "Kunden"));
  EXPECT_EQ(Bars()->Count(), count);
  EXPECT_FALSE(Bars()->Find("Kunden3"));
}

struct BadBarFile {
  const char* what;
  const char* from;  // a part of the good file; nullptr: the text of <ImageData>
  const char* to;    // what takes its place
  const char* fault;
};

const BadBarFile kBadFiles[] = {
    {"broken Base64", nullptr, "Qk0*?!AAAA", "not Base64"},
    {"no bitmap", nullptr, "aGVsbG8gd29ybGQ=", "not a Windows bitmap"},
    {"not well-formed", "</Controls>", "</Control>", "not well-formed"},
    {"another kind", "<CommandBar name=\"Kunden\">", "<Relation name=\"Kunden\">", "another kind"},
};

// A bad file gives false with one log line naming the file and the fault; the bar of that name
// stays as it was and no other bar appears.
TEST_F(CommandBarFormatTest, BadFilesChangeNothing) {
  MakeToolbar("Kunden");
  ASSERT_TRUE(tavro::ExportObject(okBar, "Kunden"));
  const std::string good = ReadBytes(FileOf("Kunden"));
  const int bars = Bars()->Count();
  for (const BadBarFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.what);
    std::string text = good;
    if (bad.from == nullptr) {
      const std::size_t start = text.find("<ImageData>") + 11;
      ASSERT_NE(start, std::string::npos + 11);
      text.replace(start, text.find("</ImageData>") - start, bad.to);
    } else {
      ASSERT_NE(text.find(bad.from), std::string::npos);
      text.replace(text.find(bad.from), std::string(bad.from).size(), bad.to);
    }
    if (std::string(bad.what) == "another kind") {
      text.replace(text.rfind("</CommandBar>"), 13, "</Relation>");
    }
    WriteBytes(FileOf("Kunden"), text);
    for (bool overwrite : {false, true}) {
      env_.Settings().Overwrite = overwrite;
      env_.ClearLog();
      EXPECT_FALSE(tavro::ImportObject(okBar, "Kunden"));
      const auto log = env_.LogEntries();
      ASSERT_EQ(log.size(), 1u);
      EXPECT_NE(log[0].find(FileOf("Kunden").string()), std::string::npos) << log[0];
      EXPECT_NE(log[0].find(bad.fault), std::string::npos) << log[0];
      EXPECT_EQ(Bars()->Count(), bars);
      EXPECT_EQ(Bars()->Item("Kunden")->Controls()->Count(), 4);
    }
  }
}

// An imported bar is no temporary one: the host keeps it in the database, so it is there again
// when the database is opened anew.
TEST(CommandBarStorageTest, AnImportedBarStaysWithTheDatabase) {
  ObjectIOEnvironment env(11);
  standin::HostOptions options;
  options.version = 11;
  options.registryFolder = env.Temp() / "registry";
  standin::StandinHost host(options);
  tavro::Globals().Application = host.App();
  const fs::path database = env.Temp() / "kept.mdb";
  host.App()->NewCurrentDatabase(database.string());
  const fs::path file = env.Project() / tavro::ObjectFileName(tavro::KindLetter(okBar), "Kunden");
  fs::copy_file(fs::path(TAVRO_SOURCE_DIR) / "tests/engine/golden/formats/B_Kunden.def", file);

  ASSERT_TRUE(tavro::ImportObject(okBar, "Kunden"));
  host.App()->CloseCurrentDatabase();
  EXPECT_FALSE(host.App()->CommandBars()->Find("Kunden"));
  host.App()->OpenCurrentDatabase(database.string());
  const auto bar = host.App()->CommandBars()->Find("Kunden");
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->Controls()->Count(), 4);
  host.Close();
}

}  // namespace
}  // namespace enginetest
