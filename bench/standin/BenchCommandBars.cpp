// One command-bar update event with 40 temporary controls on the bars and context menus and a
// sink that reads six properties of each control, as an add-in's update pass does: the host's
// cost per event (connection point, dispatch to the sink, the controls' property reads). The
// floor is the same reads of plain structs through a plain function call. Prints CPU time per
// event over several runs (min, median, max) and the ratio of the medians. Aim: under 1 ms.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/CpuTiming.h"
#include "platform/com/ConnectionPoint.h"
#include "standins/access/ui/CommandBars.h"

namespace {

namespace office = host::office;

constexpr int kControls = 40;
constexpr int kEvents = 2000;
constexpr int kRuns = 7;

class UpdateSink final : public com::DispatchImpl<com::IDispatch> {
 public:
  explicit UpdateSink(std::function<void()> onUpdate) {
    AnswerAsDispatch(com::Guid::Parse(office::kCommandBarsEventsIid));
    AddMember({.name = "OnUpdate",
               .dispid = office::kDispidOnUpdate,
               .method = [onUpdate](const com::DispatchArgs&) {
                 onUpdate();
                 return com::Variant();
               }});
  }
};

struct PlainControl {
  std::string caption;
  bool enabled = true;
  bool visible = true;
  std::string tag;
  int helpContextId = 0;
  std::string parameter;
};

}  // namespace

int main() {
  auto bars = standin::StandinCommandBars::Create(
      {standin::BarSet::Access, 11, standin::HostLanguage::English, {}, {}, {}});
  const char* places[] = {"Database", "Database Table/Query", "Database Form", "Database Report"};
  std::vector<std::shared_ptr<office::CommandBarControl>> controls;
  std::vector<PlainControl> plain;
  for (int i = 0; i < kControls; ++i) {
    office::ControlOptions options;
    options.temporary = true;
    auto control = bars->Item(places[i % 4])->Controls()->Add(options);
    control->SetCaption("Entry " + std::to_string(i));
    control->SetTag("Tag" + std::to_string(i));
    control->SetHelpContextId(i);
    controls.push_back(control);
    plain.push_back({control->Caption(), true, true, control->Tag(), i, ""});
  }

  std::size_t checksum = 0;
  auto sink = com::MakeObject<UpdateSink>([&] {
    for (const auto& control : controls) {
      checksum += control->Caption().size() + control->Tag().size() + control->Parameter().size() +
                  static_cast<std::size_t>(control->HelpContextId()) +
                  (control->Enabled() ? 1u : 0u) + (control->Visible() ? 1u : 0u);
    }
  });
  com::IConnectionPoint* point = nullptr;
  bars->Events()->FindConnectionPoint(com::Guid::Parse(office::kCommandBarsEventsIid), &point);
  auto connection = com::ComPtr<com::IConnectionPoint>::Attach(point);
  std::uint32_t cookie = 0;
  if (!connection || com::Failed(connection->Advise(sink.get(), &cookie))) {
    std::fprintf(stderr, "bench_commandbars: the sink could not be advised\n");
    return 1;
  }

  const auto host = bench::MicrosecondsPerCall(kRuns, kEvents, [&] { bars->FireUpdate(); });
  const std::function<void()> plainSink = [&] {
    for (const auto& control : plain) {
      checksum += control.caption.size() + control.tag.size() + control.parameter.size() +
                  static_cast<std::size_t>(control.helpContextId) + (control.enabled ? 1u : 0u) +
                  (control.visible ? 1u : 0u);
    }
  };
  const auto floor = bench::MicrosecondsPerCall(kRuns, kEvents, [&] { plainSink(); });

  std::printf("update event, %d controls, 6 properties each, %d events x %d runs (CPU time)\n",
              kControls, kEvents, kRuns);
  std::printf("  host:  min %.2f us  median %.2f us  max %.2f us per event\n", host.front(),
              bench::Median(host), host.back());
  std::printf("  floor: min %.2f us  median %.2f us  max %.2f us per event\n", floor.front(),
              bench::Median(floor), floor.back());
  std::printf("  ratio (median) %.1f; aim: under 1000 us per event -> %s\n",
              bench::Median(host) / bench::Median(floor),
              bench::Median(host) < 1000.0 ? "met" : "NOT met");
  std::printf("  (checksum %zu)\n", checksum);
  return bench::Median(host) < 1000.0 ? 0 : 1;
}
