#include "isolate/death_server.hpp"

#include <mutex>

#include "run/death_process.hpp"

namespace harness {
namespace detail {
// The section's bounds, which the linker defines when the section is there;
// weak, so that both are null when it is not.
extern "C" {
[[gnu::weak, gnu::visibility("hidden")]] extern const char __start_harness_death_checks[];
[[gnu::weak, gnu::visibility("hidden")]] extern const char __stop_harness_death_checks[];
}
}  // namespace detail

namespace {

// The one server of the run, and the lock that keeps one request and its
// reply together on its socket while tests on other threads ask too.
ForkServer* server = nullptr;
std::mutex server_lock;

std::expected<pid_t, int> launch(const TestEntry& test, int out, int err, int channel) {
  const std::scoped_lock lock(server_lock);
  if (server == nullptr || !server->usable()) return std::unexpected(ESRCH);
  return server->start_test(test, false, out, err, channel);
}

}  // namespace

bool holds_death_checks() noexcept {
  return +detail::__start_harness_death_checks != +detail::__stop_harness_death_checks;
}

DeathServer::DeathServer(bool wanted) : server_(wanted ? ForkServer::start(&run_death_copy) : std::nullopt) {
  if (!server_) return;
  server = &*server_;
  set_death_launcher(&launch);
}

DeathServer::~DeathServer() {
  if (!server_) return;
  set_death_launcher(nullptr);
  const std::scoped_lock lock(server_lock);
  server = nullptr;
}

}  // namespace harness
