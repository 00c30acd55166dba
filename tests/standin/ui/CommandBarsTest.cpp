// The stand-in's Office command bars: built-in bars by version and language, controls and their
// errors, faces through the clipboard, events through connection points, temporary controls and
// custom bars kept in the database.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "addin/host/HostError.h"
#include "platform/com/ConnectionPoint.h"
#include "standins/access/ui/BuiltinBars.h"
#include "standins/access/ui/CommandBars.h"
#include "standins/access/ui/Host.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace standin {
namespace {

namespace office = host::office;
using testsupport::EnvGuard;
using testsupport::TempDir;

// Bars are built without a host. The defaults are version 11, English and the Access set, and the
// other option fields are left empty.
std::shared_ptr<StandinCommandBars> MakeBars(int version = 11,
                                             HostLanguage language = HostLanguage::English,
                                             BarSet set = BarSet::Access) {
  return StandinCommandBars::Create({set, version, language, {}, {}, {}});
}

// The control type and id are set; every other option keeps its default. The id is 1 unless given.
office::ControlOptions Of(office::MsoControlType type, int id = 1) {
  office::ControlOptions options;
  options.type = type;
  options.id = id;
  return options;
}

// Returns the HostError number raised by the call, or 0 when the call returns normally. Other
// exception types pass through uncaught.
int ErrorNumber(const std::function<void()>& call) {
  try {
    call();
  } catch (const host::HostError& error) {
    return error.Number();
  }
  return 0;
}

// A sink on one event interface that runs `onEvent` with the event's arguments.
class TestSink final : public com::DispatchImpl<com::IDispatch> {
 public:
  using Handler = std::function<void(const com::DispatchArgs&)>;
  // The sink answers as a dispatch object for the given event interface, so the connection point
  // accepts it. Its one member at dispid 1 is variadic with no required arguments: any call there
  // runs onEvent and returns an empty Variant.
  TestSink(const char* iid, Handler onEvent) {
    AnswerAsDispatch(com::Guid::Parse(iid));
    AddMember({.name = "Event",
               .dispid = 1,
               .required = 0,
               .variadic = true,
               .method = [onEvent](const com::DispatchArgs& args) {
                 onEvent(args);
                 return com::Variant();
               }});
  }
};

// FindConnectionPoint hands back a reference that Attach takes over. Failure is only an EXPECT, so
// the returned pointer may be null.
com::ComPtr<com::IConnectionPoint> PointOf(
    const com::ComPtr<com::IConnectionPointContainer>& source, const char* iid) {
  com::IConnectionPoint* point = nullptr;
  EXPECT_EQ(source->FindConnectionPoint(com::Guid::Parse(iid), &point), com::S_OK);
  return com::ComPtr<com::IConnectionPoint>::Attach(point);
}

// The cookie is what Unadvise needs later. It stays 0 when Advise fails.
std::uint32_t Advise(const com::ComPtr<com::IConnectionPointContainer>& source, const char* iid,
                     const com::ComPtr<TestSink>& sink) {
  std::uint32_t cookie = 0;
  EXPECT_EQ(PointOf(source, iid)->Advise(sink.get(), &cookie), com::S_OK);
  return cookie;
}

// No control type is set, so the options' default type is used; the result is cast to
// CommandBarButton. Temporary is true unless the caller passes false.
std::shared_ptr<office::CommandBarButton> AddButton(office::CommandBar& bar,
                                                    const std::string& caption,
                                                    bool temporary = true) {
  office::ControlOptions options;
  options.temporary = temporary;
  auto button = std::dynamic_pointer_cast<office::CommandBarButton>(bar.Controls()->Add(options));
  button->SetCaption(caption);
  return button;
}

// --- built-in bars ---

struct BuiltinCase {
  BarSet set;
  int version;
  HostLanguage language;
  // A name with a slash is checked as a control path through ControlAt. Any other name is checked
  // as a bar.
  std::vector<std::string> present;  // bar names, or "bar/caption" for a control
  std::vector<std::string> absent;
};

class BuiltinBarsTest : public ::testing::TestWithParam<BuiltinCase> {};

TEST_P(BuiltinBarsTest, HaveTheNamesAddInsLookFor) {
  const auto& c = GetParam();
  auto bars = MakeBars(c.version, c.language, c.set);
  // A name is a bar's or the path of a control below a bar.
  auto exists = [&](const std::string& name) {
    // A name counts as present when it is either a bar or a control path.
    return bars->Contains(name) || bars->ControlAt(name) != nullptr;
  };
  for (const auto& name : c.present) EXPECT_TRUE(exists(name)) << name;
  for (const auto& name : c.absent) EXPECT_FALSE(exists(name)) << name;
}

// For example, German Access 9 shows the Tools menu as "E&xtras" and has the Database bars but no
// Navigation Pane popups. English 12 has Navigation Pane popups but neither "Database" nor the
// query-or-macro popup, which appears with 14. The editor's German menu bar is named "Menüleiste".
INSTANTIATE_TEST_SUITE_P(
    ByVersionAndLanguage, BuiltinBarsTest,
    ::testing::Values(
        BuiltinCase{
            BarSet::Access,
            9,
            HostLanguage::German,
            {"Menu Bar", "Menu Bar/E&xtras", "Database", "Database Table/Query", "Database Form",
             "Database Report", "Database Macro", "Database Module", "Database Page Popup",
             "Database View", "Database Diagram", "Database Stored Procedure"},
            {"Navigation Pane List Pop-up", "Menu Bar/&Tools"}},
        BuiltinCase{BarSet::Access,
                    11,
                    HostLanguage::English,
                    {"Menu Bar/&Tools", "Database", "Database Table/Query"},
                    {"Menu Bar/E&xtras", "Navigation Pane object Pop-up"}},
        BuiltinCase{BarSet::Access,
                    12,
                    HostLanguage::English,
                    {"Navigation Pane List Pop-up", "Navigation Pane object Pop-up",
                     "Navigation Pane View Pop-up", "Navigation Pane data page Pop-up",
                     "Database Report", "Database Stored Procedure"},
                    {"Database", "Database Table/Query", "Navigation Pane query or macro Pop-up"}},
        BuiltinCase{BarSet::Access,
                    14,
                    HostLanguage::German,
                    {"Navigation Pane query or macro Pop-up", "Navigation Pane List Pop-up"},
                    {"Database"}},
        BuiltinCase{BarSet::Vbe,
                    11,
                    HostLanguage::German,
                    {"Menüleiste", "Menüleiste/E&xtras", "Project Window", "Standard"},
                    {"Menu Bar"}},
        BuiltinCase{BarSet::Vbe,
                    14,
                    HostLanguage::English,
                    {"Menu Bar/&Tools", "Project Window"},
                    {"Menüleiste"}}));

TEST(CommandBarsTest, BarsCarryOfficesNumbersAndAreFoundByNameInAnyCase) {
  auto bars = MakeBars(11);
  // "menu bar" finds "Menu Bar": bar lookup ignores case.
  auto menu = bars->Item("menu bar");
  EXPECT_EQ(menu->Name(), "Menu Bar");
  EXPECT_EQ(menu->Type(), office::msoBarTypeMenuBar);
  EXPECT_TRUE(menu->BuiltIn());
  EXPECT_EQ(bars->Item("Database")->Type(), office::msoBarTypeNormal);
  EXPECT_EQ(bars->Item("Database Form")->Type(), office::msoBarTypePopup);
  EXPECT_EQ(bars->Item("Database Form")->Position(), office::msoBarPopup);
  // Item also accepts a bar's Index, and it resolves to the same bar.
  EXPECT_EQ(bars->Item(menu->Index())->Name(), "Menu Bar");
  // Control lookup by caption ignores case too, ampersand included.
  auto tools = menu->Controls()->Item("&tools");
  EXPECT_EQ(tools->Type(), office::msoControlPopup);
  EXPECT_TRUE(tools->BuiltIn());
}

TEST(CommandBarsTest, RefusesWhatOfficeRefuses) {
  auto bars = MakeBars(11);
  // A bar that does not exist, a position out of range, a second bar of a name.
  EXPECT_EQ(ErrorNumber([&] { bars->Item("No Such Bar"); }), office::errors::kInvalidProcedureCall);
  EXPECT_EQ(ErrorNumber([&] { bars->Item(999); }), office::errors::kInvalidProcedureCall);
  EXPECT_EQ(ErrorNumber([&] {
              bars->Add({"database", office::msoBarTop, false, true});
            }),
            office::errors::kInvalidProcedureCall);
  // Built-in bars cannot be deleted or renamed; popups cannot be shown as toolbars.
  EXPECT_EQ(ErrorNumber([&] { bars->Item("Database")->Delete(); }), office::errors::kMethodFailed);
  EXPECT_EQ(ErrorNumber([&] { bars->Item("Database")->SetName("x"); }),
            office::errors::kMethodFailed);
  EXPECT_EQ(ErrorNumber([&] { bars->Item("Database Form")->SetVisible(true); }),
            office::errors::kMethodFailed);
  // An unknown built-in command and a control type the host does not make.
  auto database = bars->Item("Database");
  // Id 987654 stands for a built-in command that does not exist, and msoControlCustom for a type
  // the host does not make. Both are refused with kInvalidProcedureCall.
  EXPECT_EQ(ErrorNumber([&] { database->Controls()->Add(Of(office::msoControlButton, 987654)); }),
            office::errors::kInvalidProcedureCall);
  EXPECT_EQ(ErrorNumber([&] { database->Controls()->Add(Of(office::msoControlCustom)); }),
            office::errors::kInvalidProcedureCall);
  // Style on a popup, through its automation object as late-bound code sets it.
  office::ControlOptions popupOptions;
  popupOptions.type = office::msoControlPopup;
  auto popup = database->Controls()->Add(popupOptions);
  // Going through Dispatch, the failure arrives as a ComError whose text names the method and the
  // object class, not as a HostError.
  try {
    com::PutProperty(*popup->Dispatch(), "Style", com::Variant(3));
    FAIL() << "Style on a popup was accepted";
  } catch (const com::ComError& error) {
    EXPECT_NE(std::string(error.what()).find("Method 'Style' of object 'CommandBarPopup' failed"),
              std::string::npos)
        << error.what();
  }
  // The popup is still there and usable.
  EXPECT_EQ(database->Controls()->Item(database->Controls()->Count())->Type(),
            office::msoControlPopup);
  // A list on an edit box.
  office::ControlOptions editOptions;
  editOptions.type = office::msoControlEdit;
  auto edit =
      std::dynamic_pointer_cast<office::CommandBarComboBox>(database->Controls()->Add(editOptions));
  ASSERT_NE(edit, nullptr);
  // An edit box takes no list items; AddItem fails with kMethodFailed.
  EXPECT_EQ(ErrorNumber([&] { edit->AddItem("x"); }), office::errors::kMethodFailed);
}

TEST(CommandBarsTest, ControlsAreAddedAtTheirPlaceWithTheirProperties) {
  auto bars = MakeBars(11);
  // The final flag is temporary. The bar is floating and not built in.
  auto bar = bars->Add({"Tools of mine", office::msoBarFloating, false, true});
  EXPECT_FALSE(bar->BuiltIn());
  EXPECT_EQ(bar->Position(), office::msoBarFloating);
  auto first = AddButton(*bar, "First");
  office::ControlOptions before;
  // before = 1 inserts at the front. The new control takes index 1, and the first button moves to
  // 2.
  before.before = 1;
  before.parameter = "P";
  auto second = bar->Controls()->Add(before);
  EXPECT_EQ(second->Index(), 1);
  EXPECT_EQ(first->Index(), 2);
  EXPECT_EQ(second->Parameter(), "P");
  // A custom control added without an id reports id 1 and is not built in.
  EXPECT_EQ(second->Id(), 1);
  EXPECT_FALSE(second->BuiltIn());
  // A built-in command gets its caption.
  office::ControlOptions copy;
  // Giving only id 19 copies that built-in command, so the new control gets the built-in caption
  // "&Copy".
  copy.id = 19;
  EXPECT_EQ(bar->Controls()->Add(copy)->Caption(), "&Copy");
  first->SetTag("mine");
  first->SetHelpContextId(27);
  first->SetStyle(office::msoButtonIconAndCaption);
  first->SetFaceId(59);
  // FindControl locates the button by its tag "mine". After Delete it no longer finds it, and the
  // deleted control's Parent fails.
  EXPECT_EQ(bars->FindControl({{}, {}, "mine", false, false})->HelpContextId(), 27);
  EXPECT_EQ(first->Style(), office::msoButtonIconAndCaption);
  // SetFaceId(59) alone is enough for Picture to return a non-null image.
  EXPECT_FALSE(first->Picture().isNull());  // a face id has a picture of its own
  first->Delete();
  EXPECT_EQ(bars->FindControl({{}, {}, "mine", false, false}), nullptr);
  EXPECT_EQ(ErrorNumber([&] { first->Parent(); }), office::errors::kMethodFailed);
}

TEST(CommandBarsTest, FacesTravelThroughTheClipboard) {
  // The bars are built for version 10.
  auto bars = MakeBars(10);
  auto bar = bars->Item("Database");
  auto from = AddButton(*bar, "From");
  auto to = AddButton(*bar, "To");
  QImage face(16, 16, QImage::Format_ARGB32);
  face.fill(Qt::blue);
  face.setPixelColor(3, 4, Qt::yellow);
  // Setting a picture directly leaves FaceId at 0.
  from->SetPicture(face);
  EXPECT_EQ(from->FaceId(), 0);
  // CopyFace puts the face on the clipboard and PasteFace takes it from there. The images are
  // compared after conversion to one format, pixel by pixel, including the yellow pixel at (3, 4).
  from->CopyFace();
  to->PasteFace();
  EXPECT_EQ(to->Picture().convertToFormat(QImage::Format_ARGB32), face);
  // Nothing to paste: Office's failure, and the face stays.
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(ErrorNumber([&] { to->PasteFace(); }), office::errors::kMethodFailed);
  EXPECT_EQ(to->Picture().convertToFormat(QImage::Format_ARGB32), face);
  // A button without a face has nothing to copy.
  EXPECT_EQ(ErrorNumber([&] { AddButton(*bar, "Plain")->CopyFace(); }),
            office::errors::kMethodFailed);
}

// --- events ---

TEST(CommandBarsEventsTest, UpdateReachesEverySinkAlsoWhenOneUnadvisesItselfOrRaises) {
  auto bars = MakeBars(11);
  auto point = PointOf(bars->Events(), office::kCommandBarsEventsIid);
  // The three sinks are advised in this order: quitting, raising, counting. Quitter unadvises
  // itself inside its first event, so it counts 1. Raiser throws on both updates. Steady still
  // gets both updates, so neither the removal during dispatch nor the exception stops the later
  // sinks.
  int quitter = 0, raiser = 0, steady = 0;
  std::uint32_t quitterCookie = 0;
  auto quitting = com::MakeObject<TestSink>(office::kCommandBarsEventsIid, [&](const auto&) {
    ++quitter;
    point->Unadvise(quitterCookie);
  });
  auto raising = com::MakeObject<TestSink>(office::kCommandBarsEventsIid, [&](const auto&) {
    ++raiser;
    throw std::runtime_error("sink failed");
  });
  auto counting =
      com::MakeObject<TestSink>(office::kCommandBarsEventsIid, [&](const auto&) { ++steady; });
  quitterCookie = Advise(bars->Events(), office::kCommandBarsEventsIid, quitting);
  Advise(bars->Events(), office::kCommandBarsEventsIid, raising);
  Advise(bars->Events(), office::kCommandBarsEventsIid, counting);
  bars->FireUpdate();
  bars->FireUpdate();
  EXPECT_EQ(quitter, 1);
  EXPECT_EQ(raiser, 2);
  EXPECT_EQ(steady, 2);
  // Each throw is recorded separately, which gives two failures from two FireUpdate calls. The
  // first is tagged with the event name OnUpdate and keeps the exception's text.
  const auto failures = bars->EventFailures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].event, "OnUpdate");
  EXPECT_NE(failures[0].message.find("sink failed"), std::string::npos);
}

TEST(CommandBarsEventsTest, ClickPassesTheControlAndHonoursCancelDefault) {
  std::vector<int> builtIn;
  StandinCommandBars::Options options{BarSet::Access, 11, HostLanguage::English, {}, {}, {}};
  // runBuiltIn records the id of every built-in command the bars run. Menu Bar/Edit/Copy is
  // expected to run id 19.
  options.runBuiltIn = [&](int id, const std::string&) { builtIn.push_back(id); };
  auto bars = StandinCommandBars::Create(options);
  int updates = 0;
  Advise(bars->Events(), office::kCommandBarsEventsIid,
         com::MakeObject<TestSink>(office::kCommandBarsEventsIid, [&](const auto&) { ++updates; }));
  auto copy =
      std::dynamic_pointer_cast<office::CommandBarButton>(bars->ControlAt("Menu Bar/Edit/Copy"));
  ASSERT_NE(copy, nullptr);
  bool cancel = false;
  std::shared_ptr<office::CommandBarControl> clicked;
  Advise(copy->Events(), office::kCommandBarButtonEventsIid,
         com::MakeObject<TestSink>(
             office::kCommandBarButtonEventsIid, [&](const com::DispatchArgs& a) {
               // Argument 0 is the clicked control's automation object. Argument 1 is
               // CancelDefault: it arrives false, and the sink writes `cancel` back into it.
               auto ctrl = a.Dispatch(0).As<office::ICommandBarControlObject>();
               clicked = ctrl ? ctrl->Control() : nullptr;
               EXPECT_FALSE(a.Bool(1));
               a.Set(1, com::Variant(cancel));
             }));
  bars->Click(copy);
  EXPECT_EQ(clicked, copy);
  EXPECT_EQ(builtIn, std::vector<int>{19});
  // The update event fires after each click, whether or not the built-in command was cancelled, so
  // updates reaches 2 while builtIn keeps one entry.
  EXPECT_EQ(updates, 1);  // after every command
  cancel = true;
  bars->Click(copy);
  EXPECT_EQ(builtIn, std::vector<int>{19});  // cancelled: the built-in command did not run
  EXPECT_EQ(updates, 2);
  // The user cannot click what is disabled.
  copy->SetEnabled(false);
  EXPECT_THROW(bars->Click(copy), std::runtime_error);
}

TEST(CommandBarsEventsTest, AClickReachesTheSinksOfEveryControlWithItsTag) {
  auto bars = MakeBars(11);
  auto a = AddButton(*bars->Item("Database Form"), "Export");
  auto b = AddButton(*bars->Item("Database Report"), "Export");
  auto other = AddButton(*bars->Item("Database Report"), "Import");
  // a and b share the tag "Export" on different bars, and other carries a different tag.
  a->SetTag("Export");
  b->SetTag("Export");
  other->SetTag("Import");
  std::vector<std::string> heard;
  auto listen = [&](const std::shared_ptr<office::CommandBarButton>& button, std::string name) {
    Advise(button->Events(), office::kCommandBarButtonEventsIid,
           com::MakeObject<TestSink>(
               office::kCommandBarButtonEventsIid, [&heard, name](const com::DispatchArgs& args) {
                 heard.push_back(name + " by " +
                                 com::GetProperty(*args.Dispatch(0), "Caption").toString());
               }));
  };
  listen(a, "a");
  listen(b, "b");
  listen(other, "other");
  bars->Click(b);
  // Clicking b reaches b's own sink first and then a's, because they share a tag. other's sink is
  // not called. Both receive a control whose caption is "Export".
  EXPECT_EQ(heard, (std::vector<std::string>{"b by Export", "a by Export"}));
}

TEST(CommandBarsEventsTest, ASinkMayDeleteTheClickedControl) {
  auto bars = MakeBars(11);
  auto bar = bars->Item("Database");
  auto button = AddButton(*bar, "Once");
  const int count = bar->Controls()->Count();
  Advise(button->Events(), office::kCommandBarButtonEventsIid,
         com::MakeObject<TestSink>(office::kCommandBarButtonEventsIid,
                                   [&](const auto&) { button->Delete(); }));
  bars->Click(button);
  EXPECT_EQ(bar->Controls()->Count(), count - 1);
}

// --- temporary controls and custom bars ---

TEST(CommandBarsLifetimeTest, CustomBarsStayWithTheDatabaseAndTemporaryControlsVanish) {
  TempDir dir;
  EnvGuard registry("TAVRO_REGISTRY_DIR", (dir / "registry").string());
  const std::string file = (dir / "bars.mdb").string();
  QImage face(16, 16, QImage::Format_ARGB32);
  face.fill(Qt::green);
  {
    StandinHost host({11, HostLanguage::English, {}, dir / "registry", {}});
    host.App()->NewCurrentDatabase(file);
    auto& bars = host.Bars();
    // The last flag is false: the bar is not temporary, so it is stored with the open database.
    auto bar = bars.Add({"Kunden", office::msoBarTop, false, false});
    bar->SetVisible(true);
    bar->SetRowIndex(3);
    // Kept and the More popup, with its Inner button, are not temporary. Gone, Gone too and the
    // temporary bar are, and Close removes them, including the control added to the built-in
    // Database bar.
    auto kept = AddButton(*bar, "Kept", false);
    kept->SetOnAction("=Refresh()");
    kept->SetPicture(face);
    office::ControlOptions popupOptions;
    popupOptions.type = office::msoControlPopup;
    auto popup =
        std::dynamic_pointer_cast<office::CommandBarPopup>(bar->Controls()->Add(popupOptions));
    popup->SetCaption("More");
    AddButton(*popup->CommandBar(), "Inner", false);
    AddButton(*bar, "Gone", true);
    AddButton(*bars.Item("Database"), "Gone too", true);
    bars.Add({"Temporary bar", office::msoBarTop, false, true});
    host.Close();
    EXPECT_FALSE(bars.Contains("Temporary bar"));
    EXPECT_EQ(bars.Item("Database")->Controls()->Find("Gone too"), nullptr);
  }
  StandinHost host({11, HostLanguage::English, {}, dir / "registry", {}});
  auto& bars = host.Bars();
  // Custom bars come from the database, so none exist until a database is opened.
  EXPECT_FALSE(bars.Contains("Kunden"));  // no database open yet
  host.App()->OpenCurrentDatabase(file);
  ASSERT_TRUE(bars.Contains("Kunden"));
  auto bar = bars.Item("Kunden");
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(bar->RowIndex(), 3);
  // The two controls that survive are Kept and More; the temporary Gone is not restored.
  ASSERT_EQ(bar->Controls()->Count(), 2);
  auto kept = std::dynamic_pointer_cast<office::CommandBarButton>(bar->Controls()->Item(1));
  EXPECT_EQ(kept->OnAction(), "=Refresh()");
  EXPECT_EQ(kept->Picture().convertToFormat(QImage::Format_ARGB32), face);
  EXPECT_NE(bars.ControlAt("Kunden/More/Inner"), nullptr);
  EXPECT_EQ(bar->Controls()->Find("Gone"), nullptr);
  // Deleting the bar removes it from the database as well.
  bar->Delete();
  host.App()->CloseCurrentDatabase();
  host.App()->OpenCurrentDatabase(file);
  EXPECT_FALSE(bars.Contains("Kunden"));
}

TEST(CommandBarsLifetimeTest, TheHostRecordsItsBarsAndTheLastDatabaseInTheRegistry) {
  TempDir dir;
  const auto registryDir = dir / "registry";
  // Both versions run as German hosts on one registry directory, each with its own database file.
  for (const int version : {11, 12}) {
    StandinHost host({version, HostLanguage::German, {}, registryDir, {}});
    const std::string file = (dir / ("v" + std::to_string(version) + ".mdb")).string();
    host.App()->NewCurrentDatabase(file, host::acNewDatabaseFormatAccess2002);
    office::ControlOptions popupOptions;
    popupOptions.type = office::msoControlPopup;
    popupOptions.temporary = true;
    // A temporary popup with no caption goes on the German menu bar, and a popup bar with an empty
    // name is added. Both are expected to be recorded as value names under the settings'
    // CommandBars key.
    host.Bars().Item("Menu Bar")->Controls()->Add(popupOptions);
    host.Bars().Add({"", office::msoBarPopup, false, true});
    host.Close();
    platform::Registry registry(registryDir);
    const auto settings = registry.OpenKey(platform::Hive::CurrentUser, host.SettingsKey());
    ASSERT_TRUE(settings);
    // Only version 11 and below write the last database to MRU1; version 12 leaves the value out.
    if (version <= 11) {
      EXPECT_EQ(settings->ReadString("MRU1").value_or(""), file);
    } else {
      EXPECT_FALSE(settings->ValueExists("MRU1"));
    }
    const auto records =
        registry.OpenKey(platform::Hive::CurrentUser, host.SettingsKey() + "\\CommandBars");
    ASSERT_TRUE(records);
    std::string names;
    for (const auto& name : records->ValueNames()) names += name + ";";
    EXPECT_NE(names.find("ACBUntermenü"), std::string::npos) << names;
    EXPECT_NE(names.find("ACBCustom Popup"), std::string::npos) << names;
  }
}

}  // namespace
}  // namespace standin
