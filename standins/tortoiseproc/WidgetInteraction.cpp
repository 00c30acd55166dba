/*
 * Implements the interaction methods with modal Qt dialogs built on the stack and shown through
 * Run, which announces each window before exec blocks. The commit and selection lists share
 * ItemList, which shows paths relative to a base folder, keeps the full paths in the rows and
 * returns the ticked ones. Text questions go through a QInputDialog helper that trims the answer,
 * and a cancelled dialog becomes std::nullopt. The property editor and repository browser call
 * PropertyStore and RepositoryLister while open, refreshing their views and showing failures
 * without closing. Child widgets are parented to their dialog, which deletes them.
 */
#include "standins/tortoiseproc/WidgetInteraction.h"

#include "platform/window/WindowTitles.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace tortoiseproc {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Shows `item` relative to `base` when it lies inside it, e.g. /wc/src/a.c under /wc shows as
// src/a.c and /wc itself as "."; an item whose relative path begins with ".." or cannot be formed
// shows in full.
QString Shown(const fs::path& item, const fs::path& base) {
  const fs::path relative = item.lexically_normal().lexically_relative(base.lexically_normal());
  const bool inside = !relative.empty() && *relative.begin() != "..";
  return Q(inside ? relative.string() : item.string());
}

// Every dialog passes here, so its title is announced before exec starts the modal loop; returns
// exec's result code.
int Run(QDialog& dialog) {
  platform::AnnounceWindow(&dialog);
  return dialog.exec();
}

QPlainTextEdit* ReadOnlyText(const std::string& text, QWidget* parent) {
  // A fixed-width font without wrapping keeps svn's column output aligned.
  auto* view = new QPlainTextEdit(Q(text), parent);
  view->setReadOnly(true);
  view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  return view;
}

// A list of items with check boxes and a "Select / deselect all" box above it.
class ItemList {
 public:
  // One row per choice in the given order. The status column shows the item state, or "properties
  // " plus the props state when the item is normal. The full path is stored under Qt::UserRole, so
  // Checked can return it unchanged.
  ItemList(const std::vector<Choice>& choices, const fs::path& base, QWidget* parent,
           QVBoxLayout* layout)
      : tree_(new QTreeWidget(parent)) {
    tree_->setObjectName("lstItems");
    tree_->setHeaderLabels({"Path", "Status"});
    tree_->setRootIsDecorated(false);
    for (const Choice& choice : choices) {
      auto* row = new QTreeWidgetItem(
          tree_, {Shown(choice.entry.path, base),
                  Q(choice.entry.item == "normal" ? "properties " + choice.entry.props
                                                  : choice.entry.item)});
      row->setCheckState(0, choice.checked ? Qt::Checked : Qt::Unchecked);
      row->setData(0, Qt::UserRole, Q(choice.entry.path.string()));
    }
    tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* all = new QCheckBox("Select / deselect all", parent);
    all->setObjectName("chkSelectAll");
    // Toggling sets every row to the box's new state at once.
    QObject::connect(all, &QCheckBox::toggled, tree_, [tree = tree_](bool on) {
      for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        tree->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
      }
    });
    layout->addWidget(tree_, 1);
    layout->addWidget(all);
  }

  // The ticked rows' full paths, in row order.
  std::vector<fs::path> Checked() const {
    std::vector<fs::path> checked;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = tree_->topLevelItem(i);
      if (row->checkState(0) == Qt::Checked) {
        checked.emplace_back(row->data(0, Qt::UserRole).toString().toStdString());
      }
    }
    return checked;
  }

 private:
  // Owned by the dialog through its parent; ItemList only holds the pointer, so it must not be
  // used after the dialog is gone.
  QTreeWidget* tree_;
};

QDialogButtonBox* OkCancel(QDialog& dialog, QVBoxLayout* layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  return buttons;
}

// Returns nullopt when cancelled, otherwise the text without surrounding white space, which may be
// empty.
std::optional<std::string> AskText(const QString& title, const QString& label,
                                   const QString& preset) {
  QInputDialog dialog;
  dialog.setWindowTitle(title);
  dialog.setLabelText(label);
  dialog.setTextValue(preset);
  if (Run(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().trimmed().toStdString();
}

}  // namespace

std::optional<CommitRequest> WidgetInteraction::AskCommit(const std::vector<Choice>& choices,
                                                          const fs::path& base,
                                                          const std::string& message) {
  QDialog dialog;
  dialog.setWindowTitle("Commit - " + Q(base.string()));
  dialog.resize(700, 500);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("Message:", &dialog));
  auto* edit = new QPlainTextEdit(Q(message), &dialog);
  edit->setObjectName("edtMessage");
  edit->setMaximumHeight(140);
  layout->addWidget(edit);
  layout->addWidget(new QLabel("Changes made (tick the items to commit):", &dialog));
  // Built after the message field and before the buttons, so the window reads message, list,
  // buttons from top to bottom.
  const ItemList items(choices, base, &dialog, layout);
  OkCancel(dialog, layout);
  if (Run(dialog) != QDialog::Accepted) return std::nullopt;
  // The message is returned as typed, not trimmed, together with the ticked paths.
  return CommitRequest{edit->toPlainText().toStdString(), items.Checked()};
}

std::optional<std::vector<fs::path>> WidgetInteraction::ChooseItems(
    const std::string& title, const std::vector<Choice>& choices, const fs::path& base) {
  QDialog dialog;
  dialog.setWindowTitle(Q(title) + " - " + Q(base.string()));
  dialog.resize(600, 400);
  auto* layout = new QVBoxLayout(&dialog);
  const ItemList items(choices, base, &dialog, layout);
  OkCancel(dialog, layout);
  if (Run(dialog) != QDialog::Accepted) return std::nullopt;
  return items.Checked();
}

std::optional<std::string> WidgetInteraction::AskRevision(const std::string& title) {
  // Repeats until the answer is a whole number or HEAD in any case; "42" returns "42", "head"
  // returns "HEAD", and "4.2" or "r5" shows an error and asks again.
  for (;;) {
    const auto revision = AskText(Q(title), "Revision (a number, or HEAD for the newest):", "HEAD");
    if (!revision) return std::nullopt;
    const QString text = Q(*revision);
    bool number = false;
    text.toULongLong(&number);
    if (number) return revision;
    if (text.compare("HEAD", Qt::CaseInsensitive) == 0) return std::string("HEAD");
    ShowError(title, "'" + *revision + "' is no revision. Enter a number or HEAD.");
  }
}

std::optional<std::string> WidgetInteraction::AskNewName(const fs::path& item) {
  // The current file name is the preset, so the user edits it instead of typing the whole name.
  return AskText("Rename", "New name of " + Q(item.string()) + ":", Q(item.filename().string()));
}

std::optional<std::string> WidgetInteraction::AskUrl(const fs::path& target) {
  // No preset; an empty answer comes back as an empty string, not as nullopt.
  return AskText("Checkout", "URL of the repository to check out into " + Q(target.string()) + ":",
                 "");
}

std::optional<Credentials> WidgetInteraction::AskCredentials(const std::string& reason) {
  QDialog dialog;
  dialog.setWindowTitle("Authentication");
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(Q(reason), &dialog);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* form = new QFormLayout;
  auto* user = new QLineEdit(&dialog);
  user->setObjectName("edtUsername");
  auto* password = new QLineEdit(&dialog);
  password->setObjectName("edtPassword");
  // The password is masked; unlike the text questions, neither field is trimmed.
  password->setEchoMode(QLineEdit::Password);
  form->addRow("User name:", user);
  form->addRow("Password:", password);
  layout->addLayout(form);
  OkCancel(dialog, layout);
  if (Run(dialog) != QDialog::Accepted) return std::nullopt;
  return Credentials{user->text().toStdString(), password->text().toStdString()};
}

// The unattended answer plays no part here; anything but Yes counts as No.
bool WidgetInteraction::Confirm(const std::string& question, bool /*unattendedAnswer*/) {
  QMessageBox box(QMessageBox::Question, "TortoiseSVN", Q(question),
                  QMessageBox::Yes | QMessageBox::No);
  return Run(box) == QMessageBox::Yes;
}

void WidgetInteraction::ShowText(const std::string& title, const std::string& text) {
  QDialog dialog;
  dialog.setWindowTitle(Q(title));
  dialog.resize(750, 450);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(ReadOnlyText(text, &dialog), 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  Run(dialog);
}

void WidgetInteraction::ShowResult(const std::string& title, const std::string& output,
                                   const std::string& error, const Outcome& outcome,
                                   bool closesByItself) {
  // When the caller closes the result by itself, no window is shown at all.
  if (closesByItself) return;
  QDialog dialog;
  // The title says failed or finished according to the outcome; error text goes into a selectable
  // red label under the output.
  dialog.setWindowTitle(Q(title) + (outcome.failed ? " - failed" : " - finished"));
  dialog.resize(700, 400);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(ReadOnlyText(output, &dialog), 1);
  if (!error.empty()) {
    auto* label = new QLabel(Q(error), &dialog);
    label->setObjectName("lblError");
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet("color: #b00000;");
    layout->addWidget(label);
  }
  if (outcome.conflicts) {
    layout->addWidget(
        new QLabel("Some items are in conflict; resolve them before committing.", &dialog));
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  Run(dialog);
}

void WidgetInteraction::ShowError(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, Q(title), Q(text), QMessageBox::Ok);
  Run(box);
}

void WidgetInteraction::EditProperties(const fs::path& item, PropertyStore& store) {
  QDialog dialog;
  dialog.setWindowTitle("Properties - " + Q(item.string()));
  dialog.resize(600, 380);
  auto* layout = new QVBoxLayout(&dialog);
  auto* table = new QTableWidget(0, 2, &dialog);
  table->setObjectName("gridProperties");
  table->setHorizontalHeaderLabels({"Property", "Value"});
  table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  layout->addWidget(table, 1);
  auto* form = new QFormLayout;
  auto* name = new QLineEdit(&dialog);
  auto* value = new QLineEdit(&dialog);
  form->addRow("Property:", name);
  form->addRow("Value:", value);
  layout->addLayout(form);
  auto* row = new QHBoxLayout;
  auto* set = new QPushButton("Set", &dialog);
  auto* remove = new QPushButton("Delete", &dialog);
  auto* close = new QPushButton("Close", &dialog);
  row->addWidget(set);
  row->addWidget(remove);
  row->addStretch();
  row->addWidget(close);
  layout->addLayout(row);

  // Rebuilds every row from store.List(); an exception from List is not caught here.
  const auto refresh = [&] {
    const auto properties = store.List();
    table->setRowCount(static_cast<int>(properties.size()));
    for (int i = 0; i < static_cast<int>(properties.size()); ++i) {
      table->setItem(i, 0, new QTableWidgetItem(Q(properties[i].first)));
      table->setItem(i, 1, new QTableWidgetItem(Q(properties[i].second)));
    }
  };
  // Runs an action and then refreshes; a failure in either shows an error box and leaves the
  // dialog open.
  const auto guarded = [&](const auto& action) {
    try {
      action();
      refresh();
    } catch (const std::exception& e) {
      ShowError("Properties", e.what());
    }
  };
  // Selecting a row copies its name and value into the fields, so Set then overwrites and Delete
  // removes that property.
  QObject::connect(table, &QTableWidget::itemSelectionChanged, &dialog, [&] {
    const int r = table->currentRow();
    if (r < 0 || !table->item(r, 0)) return;
    name->setText(table->item(r, 0)->text());
    value->setText(table->item(r, 1)->text());
  });
  QObject::connect(set, &QPushButton::clicked, &dialog, [&] {
    guarded([&] { store.Set(name->text().toStdString(), value->text().toStdString()); });
  });
  QObject::connect(remove, &QPushButton::clicked, &dialog,
                   [&] { guarded([&] { store.Remove(name->text().toStdString()); }); });
  // Close only accepts; each Set or Delete has already gone to the store, so there is nothing to
  // undo.
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
  refresh();  // an error here ends the command with svn's message
  Run(dialog);
}

void WidgetInteraction::BrowseRepository(const std::string& url, RepositoryLister& lister) {
  QDialog dialog;
  dialog.setWindowTitle("Repository Browser");
  dialog.resize(750, 450);
  auto* layout = new QVBoxLayout(&dialog);
  auto* bar = new QHBoxLayout;
  auto* address = new QLineEdit(Q(url), &dialog);
  address->setObjectName("edtUrl");
  auto* up = new QPushButton("Up", &dialog);
  auto* go = new QPushButton("Go", &dialog);
  bar->addWidget(address, 1);
  bar->addWidget(up);
  bar->addWidget(go);
  layout->addLayout(bar);
  auto* tree = new QTreeWidget(&dialog);
  tree->setObjectName("lstEntries");
  tree->setHeaderLabels({"Name", "Last change"});
  tree->setRootIsDecorated(false);
  tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  layout->addWidget(tree, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);

  const auto show = [&](const QString& target) {
    QString folder = target;
    while (folder.endsWith('/') && !folder.endsWith(":///")) folder.chop(1);
    try {
      const auto items = lister.List(folder.toStdString());
      tree->clear();
      for (const RepositoryLister::Item& item : items) {
        new QTreeWidgetItem(tree, {Q(item.name), Q(item.details)});
      }
      address->setText(folder);
    } catch (const std::exception& e) {
      ShowError("Repository Browser", e.what());
    }
  };
  QObject::connect(go, &QPushButton::clicked, &dialog, [&] { show(address->text()); });
  QObject::connect(address, &QLineEdit::returnPressed, &dialog, [&] { show(address->text()); });
  QObject::connect(up, &QPushButton::clicked, &dialog, [&] {
    const QString current = address->text();
    const int slash = current.lastIndexOf('/');
    if (slash > current.indexOf("://") + 3) show(current.left(slash));
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, &dialog, [&](QTreeWidgetItem* item, int) {
    const QString name = item->text(0);
    // Only names ending in "/" are folders; the slash is cut before the name is joined to the
    // address.
    if (name.endsWith('/')) show(address->text() + "/" + name.chopped(1));
  });
  const auto first = lister.List(url);  // an error here ends the command with svn's message
  for (const RepositoryLister::Item& item : first) {
    new QTreeWidgetItem(tree, {Q(item.name), Q(item.details)});
  }
  Run(dialog);
}

void WidgetInteraction::ShowRepositoryCreated(const fs::path& repository) {
  QMessageBox box(QMessageBox::Information, kConfirmationTitle,
                  "The repository was created in\n" + Q(repository.string()), QMessageBox::Ok);
  Run(box);
}

}  // namespace tortoiseproc
