/*
 * Asks the kernel, through getsockopt with SO_PEERCRED, for the pid and uid of a local socket's
 * peer; a negative descriptor or failing call gives none, and peerUid keeps the uid.
 */
#include "platform/linux/peer_uid.h"

#include <sys/socket.h>

namespace halvane {

std::optional<PeerCredentials> peerCredentials(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return PeerCredentials{credentials.pid, credentials.uid};
}

std::optional<uid_t> peerUid(qintptr descriptor) {
    const std::optional<PeerCredentials> peer = peerCredentials(descriptor);
    if (!peer)
        return std::nullopt;
    return peer->uid;
}

} // namespace halvane
