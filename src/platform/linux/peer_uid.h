#pragma once

#include <QtGlobal>

#include <optional>
#include <sys/types.h>

namespace halvane {

// The effective user id of the process at the other end of a local socket, as the kernel vouches for it.
std::optional<uid_t> peerUid(qintptr descriptor);

} // namespace halvane
