#pragma once

#include <QtGlobal>

#include <optional>
#include <sys/types.h>

namespace halvane {

// The process at the other end of a local socket, as the kernel vouches for it at connect time.
struct PeerCredentials {
    pid_t pid = 0; // as seen from this process's PID namespace; 0 when the peer is outside it
    uid_t uid = 0; // effective user id
};

std::optional<PeerCredentials> peerCredentials(qintptr descriptor);
// The effective user id of the peer.
std::optional<uid_t> peerUid(qintptr descriptor);

} // namespace halvane
