#pragma once
// The stand-in's user-interface side as one object: the application with its command bars (the
// host's and the VBA editor's), the add-ins loaded from the registry stand-in and what the host
// does around them (the update event after every change, custom bars kept in the database, the
// MRU list and the command-bar records in the registry, built-in commands).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/AddIns.h"
#include "standins/access/ui/CommandBars.h"
#include "standins/access/ui/Ribbon.h"

namespace standin {

struct HostOptions {
  int version = 11;
  HostLanguage language = HostLanguage::English;
  std::vector<std::string> commandLine;
  // Where add-ins are registered; default: the registry stand-in's folder.
  std::optional<std::filesystem::path> registryFolder;
  // Receives each message the host shows the user (add-ins that failed to load).
  std::function<void(const std::string&)> showMessage;
};

class StandinHost {
 public:
  explicit StandinHost(HostOptions options);
  ~StandinHost();
  StandinHost(const StandinHost&) = delete;
  StandinHost& operator=(const StandinHost&) = delete;

  // Loads and connects the add-ins (once).
  void Start();
  // Disconnects the add-ins, discards temporary bars and controls and closes the database.
  void Close();

  const std::shared_ptr<StandinApplication>& App() const { return app_; }
  StandinCommandBars& Bars() const { return *bars_; }
  StandinCommandBars& VbeBars() const { return *vbeBars_; }
  AddInHost& AddIns() const { return *addIns_; }
  // The ribbon (versions 12 and later; empty before).
  RibbonHost& Ribbon() const { return *ribbon_; }
  int Version() const { return options_.version; }
  HostLanguage Language() const { return options_.language; }
  // The built-in commands run by clicks, oldest first: "<id> <caption>".
  const std::vector<std::string>& BuiltInCommands() const { return builtInCommands_; }
  // Every message shown to the user, oldest first.
  const std::vector<std::string>& Messages() const { return messages_; }

  // The registry key of the version's settings ("Software\Microsoft\Office\11.0\Access\Settings").
  std::string SettingsKey() const;

 private:
  void OnChange();
  void RunBuiltIn(int id, const std::string& caption);
  void WriteBarRecords();
  void ShowMessage(const std::string& text);

  HostOptions options_;
  platform::Registry registry_;
  std::shared_ptr<StandinApplication> app_;
  std::shared_ptr<StandinCommandBars> bars_;
  std::shared_ptr<StandinCommandBars> vbeBars_;
  std::unique_ptr<RibbonHost> ribbon_;
  std::unique_ptr<AddInHost> addIns_;
  std::shared_ptr<DatabaseFile> lastFile_;
  std::vector<std::string> builtInCommands_;
  std::vector<std::string> messages_;
  bool started_ = false;
  bool closed_ = false;
};

}  // namespace standin
