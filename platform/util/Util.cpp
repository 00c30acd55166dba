/*
 * Implements the shared helpers. File-system queries and deletion use std::filesystem with error
 * codes. Splitting works on plain bytes. Case handling converts UTF-8 to QString and back.
 * Centring computes a top-left corner from the host rectangle and clamps it into the screen under
 * the host's centre.
 */
#include "platform/util/Util.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace platform {
namespace fs = std::filesystem;

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text) {
  return text.toUtf8().toStdString();
}

}  // namespace

// ---- Files and folders -------------------------------------------------------------------

bool PathExists(const fs::path& path) {
  // Any failure in symlink_status yields a status that exists reports as false.
  if (path.empty()) return false;
  std::error_code error;
  // symlink_status: the entry itself, so a link to nothing still counts as taken.
  return fs::exists(fs::symlink_status(path, error));
}

bool DeleteFolderTree(const fs::path& folder, std::error_code& error) noexcept {
  error.clear();
  if (folder.empty()) {
    error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  const auto status = fs::symlink_status(folder, error);
  if (error) {
    // A missing folder counts as already deleted, so the call returns true with the error cleared.
    if (error == std::errc::no_such_file_or_directory) {
      error.clear();
      return true;
    }
    return false;
  }
  const fs::path resolved = fs::weakly_canonical(folder, error);
  if (error) return false;
  // Example: "/tmp/.." resolves to "/" and is refused here.
  if (resolved == resolved.root_path()) {
    // Never wipe a whole file system because a caller passed "/" or "..".
    error = std::make_error_code(std::errc::operation_not_permitted);
    return false;
  }
  if (fs::is_symlink(status)) {  // the link goes, never the folder it points to
    fs::remove(folder, error);
    return !error;
  }
  fs::remove_all(folder, error);
  // The path is checked again after remove_all. If it still exists while no error was set, the
  // result is false with error clear, which the throwing overload reports as "something stayed
  // behind".
  return !error && !PathExists(folder);
}

void DeleteFolderTree(const fs::path& folder) {
  std::error_code error;
  if (!DeleteFolderTree(folder, error)) {
    throw std::runtime_error("Cannot delete the folder '" + folder.string() + "': " +
                             (error ? error.message() : std::string("something stayed behind")));
  }
}

std::vector<std::string> OtherSubfolders(const fs::path& folder,
                                         std::span<const std::string> excludedNames) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return names;
  // An increment error ends the listing and keeps what was gathered so far. An entry whose type
  // cannot be read is skipped, since is_directory then gives false.
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    std::error_code typeError;
    if (!it->is_directory(typeError)) continue;
    std::string name = it->path().filename().string();
    const bool excluded =
        std::any_of(excludedNames.begin(), excludedNames.end(),
                    [&](const std::string& word) { return EqualsNoCase(name, word); });
    if (!excluded) names.push_back(std::move(name));
  }
  // Names equal apart from case are ordered by their bytes, which keeps the order total. For
  // example, "b", "B", "a" sort as "a", "B", "b".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int order = CompareNoCase(a, b);
    return order != 0 ? order < 0 : a < b;
  });
  return names;
}

// ---- Text --------------------------------------------------------------------------------

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  if (separator.empty()) {
    parts.emplace_back(text);
    return parts;
  }
  std::size_t start = 0;
  while (true) {
    // Trace for "a;;b" with ";": a match at 1 gives "a" and start 2; a match at 2 gives "" and
    // start 3; no further match gives "b".
    const std::size_t found = text.find(separator, start);
    if (found == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, found - start));
    start = found + separator.size();
  }
}

std::string ExtensionWord(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  // "file." gives an empty word, because the text after its dot is empty. "archive" gives an empty
  // word because it has no dot.
  return dot == std::string_view::npos ? std::string() : std::string(text.substr(dot + 1));
}

std::string BeforeSemicolon(std::string_view text) {
  // With no ";", find gives npos and substr keeps the whole text.
  return std::string(text.substr(0, text.find(';')));
}

std::string ToUpper(std::string_view text) {
  return FromQString(ToQString(text).toUpper());
}

std::string ToLower(std::string_view text) {
  return FromQString(ToQString(text).toLower());
}

int CompareNoCase(std::string_view a, std::string_view b) {
  return QString::compare(ToQString(a), ToQString(b), Qt::CaseInsensitive);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return ToQString(text).startsWith(ToQString(prefix), Qt::CaseInsensitive);
}

// ---- Windows -----------------------------------------------------------------------------

void CentreOnHost(QWidget& widget, const QRect& host) {
  const QSize size = widget.frameGeometry().size();
  QPoint topLeft(host.center().x() - size.width() / 2, host.center().y() - size.height() / 2);
  if (const QScreen* screen = QGuiApplication::screenAt(host.center())) {
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last pixel column, hence the +1. Example: an area of 0..1919 and a
    // width of 400 clamp x into 0..1520. A widget wider than the area goes to the left edge,
    // because max is applied last.
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - size.width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - size.height())));
  }
  widget.move(topLeft);
}

void CentreOnHost(QWidget& widget, const QWidget* host) {
  if (host) {
    CentreOnHost(widget, host->frameGeometry());
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    CentreOnHost(widget, screen->availableGeometry());
  }
}

}  // namespace platform
