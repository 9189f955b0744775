// The process a run on threads copies for each death check (harness/death.hpp):
// a fork server (fork_server.hpp) whose copies run a test again up to its
// death check. Made, as the isolated run's server is, while the harness has
// one thread, and only when the executable holds a death check.
#pragma once

#include <optional>

#include "isolate/fork_server.hpp"

namespace harness {

// The server for this run's death checks while the object lives.
class DeathServer {
 public:
  // Makes the server when `wanted`; a run without one fails its death checks.
  explicit DeathServer(bool wanted);
  DeathServer(const DeathServer&) = delete;
  DeathServer& operator=(const DeathServer&) = delete;
  ~DeathServer();

 private:
  std::optional<ForkServer> server_;
};

// Whether a death check is compiled into the executable: its section
// harness_death_checks holds a mark. The harness is a static library, so the
// section is the executable's.
bool holds_death_checks() noexcept;

}  // namespace harness
