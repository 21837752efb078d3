// Where a job goes once it is made: to the transceiver of this unit, or to
// the load balancer, which sends it elsewhere and reports back who did; the
// job's outbox record waits for that report.
#pragma once

namespace zept::msgcore {

enum class JobDestination { transceiver, load_balancer };

}  // namespace zept::msgcore
