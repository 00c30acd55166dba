#include "standins/access/window/HostWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iostream>

#include "standins/access/ui/BuiltinBars.h"

namespace standin {
namespace {

namespace office = host::office;

// Item data roles on column 0: the object's type and name. Group headings carry neither, which is
// how the selection handlers tell them apart; the VBA project tree uses only the name role.
constexpr int kTypeRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// One heading of the navigation tree: an object type with its English and German text.
struct Group {
  int type;
  const char* en;
  const char* de;
};

// The order here is the order of the headings in the navigation tree.
constexpr Group kGroups[] = {
    {host::acTable, "Tables", "Tabellen"},       {host::acQuery, "Queries", "Abfragen"},
    {host::acForm, "Forms", "Formulare"},        {host::acReport, "Reports", "Berichte"},
    {host::acMacro, "Macros", "Makros"},         {host::acModule, "Modules", "Module"},
    {host::acDataAccessPage, "Pages", "Seiten"},
};

// Tables and queries come from the current data, the other types from the current project; any
// type not matched, acDataAccessPage included, yields the data access pages.
std::shared_ptr<host::AllObjects> ListOf(StandinApplication& app, int type) {
  switch (type) {
    case host::acTable:
      return app.CurrentData()->AllTables();
    case host::acQuery:
      return app.CurrentData()->AllQueries();
    case host::acForm:
      return app.CurrentProject()->AllForms();
    case host::acReport:
      return app.CurrentProject()->AllReports();
    case host::acMacro:
      return app.CurrentProject()->AllMacros();
    case host::acModule:
      return app.CurrentProject()->AllModules();
    default:
      return app.CurrentProject()->AllDataAccessPages();
  }
}

// Empties a menu bar, its menus included (they are its children).
void ClearMenuBar(QMenuBar& bar) {
  bar.clear();
  // clear() removes only the actions, while the menus made by addMenu remain children of the bar;
  // deleting them here keeps repeated refreshes from piling them up.
  for (QMenu* menu : bar.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) delete menu;
}

// Short conversion from a UTF-8 std::string to QString.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A control's face with its mask applied (white in the mask: transparent).
QIcon FaceOf(const office::CommandBarControl& control) {
  // Only buttons have a face; popups and other controls get an empty icon.
  const auto* button = dynamic_cast<const office::CommandBarButton*>(&control);
  if (!button) return {};
  QImage face = button->Picture();
  if (face.isNull()) return {};
  face = face.convertToFormat(QImage::Format_ARGB32);
  const QImage mask = button->Mask();
  // The mask is used only when its size matches the face exactly, otherwise the face is shown
  // unmasked. A mask pixel of gray 200 clears that face pixel, one of gray 0 keeps it.
  if (!mask.isNull() && mask.size() == face.size()) {
    for (int y = 0; y < face.height(); ++y) {
      for (int x = 0; x < face.width(); ++x) {
        if (qGray(mask.pixel(x, y)) > 127) face.setPixelColor(x, y, Qt::transparent);
      }
    }
  }
  return QIcon(QPixmap::fromImage(face));
}

// An embedded image wins over imageMso, which is looked up through ImageOfMso; with neither the
// icon is empty.
QIcon RibbonIcon(const RibbonItem& item) {
  if (!item.image.isNull()) return QIcon(QPixmap::fromImage(item.image));
  if (!item.imageMso.empty()) return QIcon(QPixmap::fromImage(ImageOfMso(item.imageMso)));
  return {};
}

// Falls back to the id when the label is empty, so every ribbon widget has some text.
QString RibbonText(const RibbonItem& item) {
  return Q(item.label.empty() ? item.id : item.label);
}

}  // namespace

// These object names let headless commands find widgets: "cb:" plus the tag, or, when the tag is
// empty, the caption passed through CaptionText.
QString HostWindow::ObjectNameOf(const office::CommandBarControl& control) {
  const std::string tag = control.Tag();
  return "cb:" + Q(tag.empty() ? CaptionText(control.Caption()) : tag);
}

void HostWindow::ShowMessage(QWidget* parent, const std::string& text) {
  // Without a parent widget the message goes to standard error instead of a dialog.
  if (!parent) {
    std::cerr << "access-standin: " << text << "\n";
    return;
  }
  QMessageBox box(QMessageBox::Warning, parent->windowTitle(), Q(text), QMessageBox::Ok, parent);
  box.setObjectName("hostMessage");
  box.exec();
}

HostWindow::HostWindow(StandinHost& host, QWidget* parent) : QMainWindow(parent), host_(host) {
  setObjectName("mainWindow");
  resize(1000, 640);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  // Version 12 and later get a ribbon above the navigation pane; earlier versions get the menus
  // and toolbars built by RefreshBars.
  if (host_.Version() >= 12) {
    ribbon_ = new QTabWidget(central);
    ribbon_->setObjectName("ribbon");
    ribbon_->setMaximumHeight(150);
    layout->addWidget(ribbon_);
  }
  auto* title =
      new QLabel(host_.Version() >= 12 ? tr("Navigation Pane") : tr("Database window"), central);
  title->setObjectName("navigationTitle");
  layout->addWidget(title);
  navigation_ = new QTreeWidget(central);
  navigation_->setObjectName("navigationPane");
  navigation_->setHeaderLabels({tr("Object"), tr("Modified")});
  navigation_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  navigation_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(navigation_, 1);
  setCentralWidget(central);
  statusBar()->setObjectName("statusBar");
  auto* vbeButton = new QToolButton(statusBar());
  vbeButton->setObjectName("openVbe");
  vbeButton->setText(tr("Visual Basic"));
  statusBar()->addPermanentWidget(vbeButton);
  connect(vbeButton, &QToolButton::clicked, this, [this] { ShowVbe(); });

  connect(navigation_, &QTreeWidget::itemSelectionChanged, this, [this] {
    // RefreshNavigation clears the tree and re-selects the current object; this guard keeps those
    // programmatic selections from being sent back to the application.
    if (refreshing_) return;
    const auto items = navigation_->selectedItems();
    // Group headings have no type role, so selecting one changes nothing in the application.
    if (items.isEmpty() || !items.front()->data(0, kTypeRole).isValid()) return;
    try {
      host_.App()->SelectObject(
          static_cast<host::AcObjectType>(items.front()->data(0, kTypeRole).toInt()),
          items.front()->data(0, kNameRole).toString().toStdString());
    } catch (const std::exception& error) {
      ShowError(error);
    }
  });
  connect(navigation_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // Right-clicking makes the item under the cursor current first, so the application learns of
    // the object before the menu is chosen by the current object type.
    if (auto* item = navigation_->itemAt(pos)) navigation_->setCurrentItem(item);
    OpenContextMenu(navigation_->viewport()->mapToGlobal(pos));
  });
  // The application gets callbacks for the native window handle and the frame rectangle; the
  // destructor clears them because they capture this.
  host_.App()->SetMainWindow([this] { return static_cast<std::intptr_t>(winId()); },
                             [this]() -> std::optional<host::Rect> {
                               const QRect r = frameGeometry();
                               // QRect's right() and bottom() are inclusive, so one is added: a
                               // frame at left 10 that is 100 wide has right() 109 and reports
                               // 110.
                               return host::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
                             });
  // The listener holds only a weak pointer to alive_, so once alive_ no longer owns its value a
  // reported change does nothing instead of using the window.
  host_.App()->AddChangeListener([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) ScheduleRefresh();
  });
  // Polls every 250 ms for ribbon or bar revisions newer than those drawn; the VBA bars count only
  // once the editor window exists.
  auto* look = new QTimer(this);
  connect(look, &QTimer::timeout, this, [this] {
    if (host_.Ribbon().Revision() != drawnRibbon_ || host_.Bars().Revision() != drawnBars_ ||
        (vbe_ && host_.VbeBars().Revision() != drawnVbeBars_)) {
      ScheduleRefresh();
    }
  });
  look->start(250);
  Refresh();
}

HostWindow::~HostWindow() {
  host_.App()->SetMainWindow(nullptr, nullptr);
}

void HostWindow::ScheduleRefresh() {
  // Requests made before the queued refresh runs merge into it: ten changes in one event-loop turn
  // cause a single Refresh.
  if (refreshPending_) return;
  refreshPending_ = true;
  // A zero-delay timer runs the lambda on a later turn of the event loop, outside whatever handler
  // asked for it.
  QTimer::singleShot(0, this, [this] {
    refreshPending_ = false;
    // A click may open a modal dialog whose event loop runs this: drawing anew then would
    // delete the very button whose click is still being handled. It waits for the click's end.
    if (clicking_ > 0) {
      refreshAfterClick_ = true;
      return;
    }
    Refresh();
  });
}

// Counts a click in progress; at the end of the outermost one, draws what changed during it.
class HostWindow::ClickScope {
 public:
  // Nested clicks, such as one made in a dialog opened by another click, each raise the count;
  // only the outermost scope's end brings it to zero.
  explicit ClickScope(HostWindow& window) : window_(window) { ++window_.clicking_; }
  ~ClickScope() {
    // The deferred refresh is queued, not run, so it happens only after the click's handler has
    // returned.
    if (--window_.clicking_ == 0 && window_.refreshAfterClick_) {
      window_.refreshAfterClick_ = false;
      window_.ScheduleRefresh();
    }
  }
  ClickScope(const ClickScope&) = delete;
  ClickScope& operator=(const ClickScope&) = delete;

 private:
  HostWindow& window_;
};

void HostWindow::Refresh() {
  // Revisions are recorded before drawing, so a change made while drawing shows up as a newer
  // revision on the next poll and is drawn again.
  drawnRibbon_ = host_.Ribbon().Revision();
  drawnBars_ = host_.Bars().Revision();
  drawnVbeBars_ = host_.VbeBars().Revision();
  RefreshNavigation();
  if (host_.Version() >= 12) {
    RefreshRibbon();
  } else {
    RefreshBars();
  }
  // The editor window is refreshed only after ShowVbe has created it.
  if (vbe_) RefreshVbe();
  RefreshStatus();
}

void HostWindow::RefreshStatus() {
  auto& app = *host_.App();
  auto file = app.CurrentFile();
  // The title is the open file's name and a dash, if a file is open, then the application's
  // version text.
  setWindowTitle((file ? Q(file->path().filename().string()) + " - " : QString()) +
                 "Access stand-in " + Q(app.VersionText()));
  const std::string text = app.StatusText();
  statusBar()->showMessage(text.empty() ? tr("Ready") : Q(text));
}

void HostWindow::RefreshNavigation() {
  // Guards the selection handler while the tree is cleared and the current object re-selected.
  refreshing_ = true;
  navigation_->clear();
  auto& app = *host_.App();
  // With no current file the tree stays empty.
  if (app.CurrentFile()) {
    const bool german = host_.Language() == HostLanguage::German;
    for (const Group& group : kGroups) {
      // Projects of type acADP get no Tables or Queries heading.
      if (app.ProjectType() == host::acADP &&
          (group.type == host::acTable || group.type == host::acQuery)) {
        continue;
      }
      auto* node = new QTreeWidgetItem(navigation_, {german ? group.de : group.en});
      // Headings are enabled but not selectable, so only objects can become the selection.
      node->setFlags(Qt::ItemIsEnabled);
      try {
        auto list = ListOf(app, group.type);
        // AllObjects items are indexed from 0, unlike the command bar controls below, which start
        // at 1.
        for (int i = 0; i < list->Count(); ++i) {
          auto object = list->Item(i);
          const std::string name = object->Name();
          // Names starting with "MSys" or "~" are left out of the tree.
          if (name.rfind("MSys", 0) == 0 || name.rfind('~', 0) == 0) continue;
          // The modified time is shown as year-month-day hour:minute, each part zero-padded.
          const auto p = object->DateModified().ToParts();
          auto* item = new QTreeWidgetItem(
              node, {Q(name), QString::asprintf("%04d-%02d-%02d %02d:%02d", p.year, p.month, p.day,
                                                p.hour, p.minute)});
          item->setData(0, kTypeRole, group.type);
          item->setData(0, kNameRole, Q(name));
          if (app.CurrentObjectType() == group.type && app.CurrentObjectName() == name) {
            item->setSelected(true);
          }
        }
      } catch (const std::exception& error) {
        statusBar()->showMessage(Q(error.what()));
      }
      node->setExpanded(true);
    }
  }
  refreshing_ = false;
}

// --- command bars ---

void HostWindow::Click(StandinCommandBars& bars,
                       const std::shared_ptr<office::CommandBarControl>& control) {
  // Held for the whole call, so a refresh requested while bars.Click runs, for example from a
  // modal dialog, waits until it returns.
  const ClickScope scope(*this);
  try {
    bars.Click(control);
  } catch (const std::exception& error) {
    ShowError(error);
  }
  // Scheduled whether or not the click threw, so whatever it changed before failing is still
  // drawn.
  ScheduleRefresh();
}

void HostWindow::FillMenu(QMenu& menu, office::CommandBar& bar, StandinCommandBars& bars) {
  auto controls = bar.Controls();
  for (int i = 1; i <= controls->Count(); ++i) {
    auto control = controls->Item(i);
    if (!control->Visible()) continue;
    // A group start becomes a separator, except as the first entry of the menu.
    if (control->BeginGroup() && !menu.isEmpty()) menu.addSeparator();
    // Popups recurse into their own bar and get no click handler; only leaf controls are wired to
    // Click.
    if (auto popup = std::dynamic_pointer_cast<office::CommandBarPopup>(control)) {
      QMenu* sub = menu.addMenu(Q(control->Caption()));
      sub->setObjectName(ObjectNameOf(*control));
      sub->setEnabled(control->Enabled());
      FillMenu(*sub, *popup->CommandBar(), bars);
      continue;
    }
    QAction* action = menu.addAction(FaceOf(*control), Q(control->Caption()));
    action->setObjectName(ObjectNameOf(*control));
    action->setEnabled(control->Enabled());
    action->setToolTip(Q(control->TooltipText()));
    action->setStatusTip(Q(control->DescriptionText()));
    // The lambda holds the control by shared pointer and the bars by reference, so the bars object
    // must outlive the menu; callers pass the host's bars.
    connect(action, &QAction::triggered, this, [this, &bars, control] { Click(bars, control); });
  }
}

void HostWindow::FillToolBar(QToolBar& toolBar, office::CommandBar& bar, StandinCommandBars& bars) {
  auto controls = bar.Controls();
  for (int i = 1; i <= controls->Count(); ++i) {
    auto control = controls->Item(i);
    if (!control->Visible()) continue;
    // On toolbars a group start becomes a separator for every control but the one at index 1.
    if (control->BeginGroup() && i > 1) toolBar.addSeparator();
    auto* button = new QToolButton(&toolBar);
    button->setObjectName(ObjectNameOf(*control));
    button->setText(Q(control->Caption()));
    button->setIcon(FaceOf(*control));
    button->setEnabled(control->Enabled());
    button->setToolTip(Q(control->TooltipText().empty() ? CaptionText(control->Caption())
                                                        : control->TooltipText()));
    // A popup becomes a text-only button that opens its menu on press.
    if (auto popup = std::dynamic_pointer_cast<office::CommandBarPopup>(control)) {
      auto* menu = new QMenu(button);
      FillMenu(*menu, *popup->CommandBar(), bars);
      button->setMenu(menu);
      button->setPopupMode(QToolButton::InstantPopup);
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
      const auto* face = dynamic_cast<office::CommandBarButton*>(control.get());
      // Controls that are not buttons count as icon style. Caption style shows text only,
      // icon-and-caption puts the text beside the icon, and any other style shows the icon alone,
      // or the text when the control has no face.
      const int style = face ? face->Style() : office::msoButtonIcon;
      button->setToolButtonStyle(style == office::msoButtonCaption ? Qt::ToolButtonTextOnly
                                 : style == office::msoButtonIconAndCaption
                                     ? Qt::ToolButtonTextBesideIcon
                                 : button->icon().isNull() ? Qt::ToolButtonTextOnly
                                                           : Qt::ToolButtonIconOnly);
      connect(button, &QToolButton::clicked, this,
              [this, &bars, control] { Click(bars, control); });
    }
    toolBar.addWidget(button);
  }
}

void HostWindow::RefreshBars() {
  auto& bars = host_.Bars();
  // The window's menu bar is rebuilt from the active menu bar on every refresh.
  ClearMenuBar(*menuBar());
  if (auto menu = bars.ActiveMenuBar()) {
    auto controls = menu->Controls();
    for (int i = 1; i <= controls->Count(); ++i) {
      // Only visible popups become top-level menus; other top-level controls of the menu bar are
      // not shown.
      auto popup = std::dynamic_pointer_cast<office::CommandBarPopup>(controls->Item(i));
      if (!popup || !popup->Visible()) continue;
      QMenu* sub = menuBar()->addMenu(Q(popup->Caption()));
      sub->setObjectName(ObjectNameOf(*popup));
      FillMenu(*sub, *popup->CommandBar(), bars);
    }
  }
  for (QToolBar* old : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    removeToolBar(old);
    delete old;  // refreshes run from the event loop, never inside the old widgets' handlers
  }
  for (int i = 1; i <= bars.Count(); ++i) {
    auto bar = bars.Item(i);
    // Only visible bars of the normal type become toolbars; menu bars and popup bars are skipped.
    if (bar->Type() != office::msoBarTypeNormal || !bar->Visible()) continue;
    auto* toolBar = new QToolBar(Q(bar->Name()), this);
    toolBar->setObjectName("bar:" + Q(bar->Name()));
    FillToolBar(*toolBar, *bar, bars);
    // Bottom, left and right positions map to their dock areas; any other position docks at the
    // top.
    addToolBar(bar->Position() == office::msoBarBottom  ? Qt::BottomToolBarArea
               : bar->Position() == office::msoBarLeft  ? Qt::LeftToolBarArea
               : bar->Position() == office::msoBarRight ? Qt::RightToolBarArea
                                                        : Qt::TopToolBarArea,
               toolBar);
    // A widget added to a window already on screen stays hidden until it is shown: without
    // this, every toolbar drawn anew (after a change of the bars or of the database) vanished.
    toolBar->show();
  }
}

QMenu* HostWindow::OpenContextMenu(const QPoint& globalPosition) {
  auto& app = *host_.App();
  const int type = app.CurrentObjectType();
  // A negative type means no object is current, so no menu opens.
  if (type < 0) return nullptr;
  // The bar's name depends on the object type and the version; an empty name or a bar not found
  // among the host's bars opens nothing and returns null.
  const std::string name = ContextMenuOfType(type, host_.Version());
  auto bar = name.empty() ? nullptr : host_.Bars().Find(name);
  if (!bar) return nullptr;
  host_.Bars().FireUpdate();  // opening a menu is a window change: add-ins refresh their entries
  auto* menu = new QMenu(this);
  menu->setObjectName("contextMenu");
  // The menu deletes itself once closed, so the returned pointer is usable only until then.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  FillMenu(*menu, *bar, host_.Bars());
  menu->popup(globalPosition);
  return menu;
}

// --- the ribbon ---

void HostWindow::ClickRibbon(const std::string& id) {
  // Same scope as in Click: a refresh asked for during the ribbon's click waits for its end, and
  // errors show in a dialog.
  const ClickScope scope(*this);
  try {
    host_.Ribbon().Click(id);
  } catch (const std::exception& error) {
    ShowError(error);
  }
  ScheduleRefresh();
}

namespace {

// A menu of ribbon items (menu contents, the Office menu).
void FillRibbonMenu(QMenu& menu, const std::vector<RibbonItem>& items,
                    const std::function<void(const std::string&)>& click) {
  for (const auto& item : items) {
    // Hidden items are skipped together with their children.
    if (!item.visible) continue;
    // A menuSeparator keeps its label as the separator's text.
    if (item.element == "menuSeparator") {
      QAction* separator = menu.addSeparator();
      separator->setText(RibbonText(item));
      separator->setObjectName(Q(item.id));
    } else if (item.element == "menu" || item.element == "splitButton") {
      QMenu* sub = menu.addMenu(RibbonIcon(item), RibbonText(item));
      sub->setObjectName(Q(item.id));
      sub->setEnabled(item.enabled);
      FillRibbonMenu(*sub, item.children, click);
    } else {
      QAction* action = menu.addAction(RibbonIcon(item), RibbonText(item));
      action->setObjectName(Q(item.id));
      action->setEnabled(item.enabled);
      action->setToolTip(Q(item.supertip.empty() ? item.description : item.supertip));
      // The id is copied so the lambda does not refer to the item, which belongs to the view being
      // drawn.
      const std::string id = item.id;
      // The connection's context is the menu, so it ends when the menu is deleted.
      QObject::connect(action, &QAction::triggered, &menu, [click, id] { click(id); });
    }
  }
}

// The widget of one control in a group.
QWidget* RibbonControl(const RibbonItem& item, QWidget* parent,
                       const std::function<void(const std::string&)>& click) {
  // Separators and labels get no click; every other element becomes a tool button.
  if (item.element == "separator") {
    auto* line = new QFrame(parent);
    line->setObjectName(Q(item.id));
    line->setFrameShape(QFrame::VLine);
    return line;
  }
  if (item.element == "labelControl") {
    auto* label = new QLabel(RibbonText(item), parent);
    label->setObjectName(Q(item.id));
    return label;
  }
  auto* button = new QToolButton(parent);
  button->setObjectName(Q(item.id));
  button->setText(RibbonText(item));
  button->setIcon(RibbonIcon(item));
  button->setEnabled(item.enabled);
  button->setToolTip(Q(item.supertip.empty() ? item.description : item.supertip));
  // Size "large" gives a 32-pixel icon with the text under it; any other size gives a 16-pixel
  // icon with the text beside it.
  const bool large = item.size == "large";
  button->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
  button->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
  // Menus and split buttons open their menu on press instead of sending a click.
  if (item.element == "menu" || item.element == "splitButton") {
    auto* menu = new QMenu(button);
    menu->setObjectName(Q(item.id) + "Menu");
    FillRibbonMenu(*menu, item.children, click);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
  } else {
    const std::string id = item.id;
    QObject::connect(button, &QToolButton::clicked, button, [click, id] { click(id); });
  }
  return button;
}

// A group of controls (a ribbon group or a backstage group), laid out side by side.
QGroupBox* RibbonGroup(const RibbonItem& group, QWidget* parent,
                       const std::function<void(const std::string&)>& click) {
  auto* box = new QGroupBox(RibbonText(group), parent);
  box->setObjectName(Q(group.id));
  box->setAlignment(Qt::AlignHCenter);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(4, 2, 4, 2);
  // A std::function so that add can call itself for nested containers; it captures by reference
  // and runs only before RibbonGroup returns.
  std::function<void(const std::vector<RibbonItem>&)> add = [&](const auto& items) {
    for (const auto& item : items) {
      if (!item.visible) continue;
      // Containers of the backstage hold controls; they are laid out flat here.
      if (item.element == "topItems" || item.element == "bottomItems" ||
          item.element == "layoutContainer" || item.element == "primaryItem" ||
          item.element == "box" || item.element == "buttonGroup") {
        add(item.children);
        continue;
      }
      layout->addWidget(RibbonControl(item, box, click));
    }
  };
  add(group.children);
  return box;
}

}  // namespace

void HostWindow::RefreshRibbon() {
  // Takes the host's current view, then rebuilds every page from it.
  const RibbonView view = host_.Ribbon().View();
  // The selected tab's index is restored at the end if still in range; the restore goes by
  // position, not by tab id.
  const int current = ribbon_->currentIndex();
  while (ribbon_->count() > 0) {
    // removeTab does not delete the page, so each page is deleted here.
    QWidget* page = ribbon_->widget(0);
    ribbon_->removeTab(0);
    delete page;
  }
  const auto click = [this](const std::string& id) { ClickRibbon(id); };
  // Version 14 and later get a File tab first; versions 12 and 13 get an Office button with a menu
  // when the view has one.
  if (host_.Version() >= 14) {
    // The backstage: the File tab with the host's commands and the add-ins' tabs.
    auto* page = new QWidget();
    page->setObjectName("backstage");
    auto* layout = new QHBoxLayout(page);
    auto* commands = new QVBoxLayout();
    layout->addLayout(commands);
    for (const auto& item : view.backstage) {
      if (!item.visible) continue;
      // Built-in items and plain buttons go into the command column; any other item is an add-in
      // tab whose children are columns of groups.
      if (item.builtIn || item.element == "button") {
        commands->addWidget(RibbonControl(item, page, click));
        continue;
      }
      auto* tab = new QGroupBox(RibbonText(item), page);
      tab->setObjectName(Q(item.id));
      auto* tabLayout = new QHBoxLayout(tab);
      for (const auto& column : item.children) {
        for (const auto& group : column.children) {
          if (group.visible) tabLayout->addWidget(RibbonGroup(group, tab, click));
        }
      }
      layout->addWidget(tab);
    }
    commands->addStretch();
    layout->addStretch();
    ribbon_->addTab(page, tr("File"));
  } else if (!view.officeMenu.empty()) {
    // The corner button is created once and kept; only its menu is replaced on each refresh.
    auto* office = qobject_cast<QToolButton*>(ribbon_->cornerWidget(Qt::TopLeftCorner));
    if (!office) {
      office = new QToolButton(ribbon_);
      office->setObjectName("officeButton");
      office->setText(tr("Office"));
      office->setPopupMode(QToolButton::InstantPopup);
      ribbon_->setCornerWidget(office, Qt::TopLeftCorner);
    }
    auto* menu = new QMenu(office);
    menu->setObjectName("officeMenu");
    FillRibbonMenu(*menu, view.officeMenu, click);
    QMenu* old = office->menu();
    office->setMenu(menu);
    // The old menu is deleted only after the new one is set, so the button never holds a deleted
    // menu.
    delete old;
  }
  for (const auto& tab : view.tabs) {
    if (!tab.visible) continue;
    auto* page = new QWidget();
    page->setObjectName(Q(tab.id));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    for (const auto& group : tab.children) {
      if (group.visible) layout->addWidget(RibbonGroup(group, page, click));
    }
    layout->addStretch();
    ribbon_->addTab(page, RibbonText(tab));
  }
  if (current >= 0 && current < ribbon_->count()) ribbon_->setCurrentIndex(current);
}

// --- the VBA editor ---

QMainWindow* HostWindow::ShowVbe() {
  // The editor window is created on first use and reused after; it has no parent, so it is a
  // separate top-level window owned by vbe_.
  if (!vbe_) {
    vbe_ = std::make_unique<QMainWindow>(nullptr);
    vbe_->setObjectName("vbeWindow");
    vbe_->resize(800, 520);
    auto* splitter = new QSplitter(vbe_.get());
    project_ = new QTreeWidget(splitter);
    project_->setObjectName("projectWindow");
    project_->setHeaderLabels({tr("Project")});
    project_->setContextMenuPolicy(Qt::CustomContextMenu);
    code_ = new QPlainTextEdit(splitter);
    code_->setObjectName("codeWindow");
    code_->setReadOnly(true);
    splitter->setStretchFactor(1, 3);
    vbe_->setCentralWidget(splitter);
    vbe_->statusBar()->setObjectName("vbeStatusBar");
    connect(project_, &QTreeWidget::itemSelectionChanged, this, [this] {
      // Shares refreshing_ with the navigation tree; RefreshVbe sets it while rebuilding the
      // project tree.
      if (refreshing_) return;
      const auto items = project_->selectedItems();
      // The project's root item has no name role, so selecting it does nothing.
      if (items.isEmpty() || !items.front()->data(0, kNameRole).isValid()) return;
      host_.App()->SelectVBComponent(items.front()->data(0, kNameRole).toString().toStdString());
    });
    connect(project_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
      if (auto* item = project_->itemAt(pos)) project_->setCurrentItem(item);
      // Without a selected component in the application no menu opens.
      if (host_.App()->SelectedComponentName().empty()) return;
      auto bar = host_.VbeBars().Find("Project Window");
      if (!bar) return;
      host_.VbeBars().FireUpdate();
      auto* menu = new QMenu(vbe_.get());
      menu->setObjectName("projectMenu");
      menu->setAttribute(Qt::WA_DeleteOnClose);
      FillMenu(*menu, *bar, host_.VbeBars());
      menu->popup(project_->viewport()->mapToGlobal(pos));
    });
  }
  // Redraws before each show, so reopening the editor shows the current state.
  RefreshVbe();
  vbe_->show();
  return vbe_.get();
}

void HostWindow::RefreshVbe() {
  auto& bars = host_.VbeBars();
  auto& app = *host_.App();
  vbe_->setWindowTitle(
      "Microsoft Visual Basic - " +
      (app.CurrentFile() ? Q(app.CurrentFile()->path().filename().string()) : QString()));
  ClearMenuBar(*vbe_->menuBar());
  for (int i = 1; i <= bars.Count(); ++i) {
    auto bar = bars.Item(i);
    // Only the first bar of the menu-bar type is used; the loop stops after it.
    if (bar->Type() != office::msoBarTypeMenuBar) continue;
    auto controls = bar->Controls();
    for (int c = 1; c <= controls->Count(); ++c) {
      auto popup = std::dynamic_pointer_cast<office::CommandBarPopup>(controls->Item(c));
      if (!popup || !popup->Visible()) continue;
      QMenu* sub = vbe_->menuBar()->addMenu(Q(popup->Caption()));
      sub->setObjectName(ObjectNameOf(*popup));
      FillMenu(*sub, *popup->CommandBar(), bars);
    }
    break;
  }
  for (QToolBar* old : vbe_->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    vbe_->removeToolBar(old);
    delete old;
  }
  // All visible normal VBA bars are added to the default toolbar area; their positions are not
  // used here.
  for (int i = 1; i <= bars.Count(); ++i) {
    auto bar = bars.Item(i);
    if (bar->Type() != office::msoBarTypeNormal || !bar->Visible()) continue;
    auto* toolBar = new QToolBar(Q(bar->Name()), vbe_.get());
    toolBar->setObjectName("bar:" + Q(bar->Name()));
    FillToolBar(*toolBar, *bar, bars);
    vbe_->addToolBar(toolBar);
  }
  refreshing_ = true;
  project_->clear();
  const std::string selected = app.SelectedComponentName();
  if (auto project = app.VBE()->ActiveVBProject()) {
    auto* root = new QTreeWidgetItem(project_, {Q(project->Name())});
    // A failure while reading components leaves the tree partly filled and shows the error in the
    // editor's status bar.
    try {
      auto components = project->VBComponents();
      for (int i = 1; i <= components->Count(); ++i) {
        auto component = components->Item(i);
        auto* item = new QTreeWidgetItem(root, {Q(component->Name())});
        item->setData(0, kNameRole, Q(component->Name()));
        if (component->Name() == selected) {
          item->setSelected(true);
          auto module = component->CodeModule();
          code_->setPlainText(Q(module->Lines(1, module->CountOfLines())));
        }
      }
    } catch (const std::exception& error) {
      vbe_->statusBar()->showMessage(Q(error.what()));  // a locked project shows no components
    }
    root->setExpanded(true);
  }
  refreshing_ = false;
}

void HostWindow::ShowError(const std::exception& error) {
  // A critical box titled like the main window; it blocks until closed.
  QMessageBox::critical(this, windowTitle(), Q(error.what()));
}

}  // namespace standin
