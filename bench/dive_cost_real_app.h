#pragma once

#include <QStringList>

namespace halvane::bench {

// The real application through a dive, with a floor program beside it (see dive_cost_real_app.cpp). Returns the
// exit code: 0 when every row meets its goal.
int runRealAppDiveCost(const QStringList &args);

} // namespace halvane::bench
