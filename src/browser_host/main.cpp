// The native-messaging host that a browser starts for the Halvane extension. It relays the browser's messages
// (a 4-byte length in native byte order, then UTF-8 JSON) as JSON lines to the running app's socket in the user's
// runtime folder, and the app's lines back as messages. It keeps trying while the app is not running and ends when
// the browser closes its standard input. It never looks into what it relays beyond checking that a line for the
// browser is one JSON object, and it never logs a message's content.

#include "json_syntax.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMaxMessage = 1024 * 1024;
constexpr size_t kMaxPendingToApp = 8 * kMaxMessage;
constexpr int kRetryMs = 1000;
// How long the host waits at the end for an app that takes none of what is still queued for it.
constexpr int kFinalFlushStallMs = 3000;

std::set<std::string> g_logged;

// Each kind of trouble once per run: the browser keeps the host's standard error in its own log.
void logOnce(const std::string &line) {
    if (!g_logged.insert(line).second)
        return;
    std::fprintf(stderr, "halvane-browser-host: %s\n", line.c_str());
}

std::string socketPath() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? runtime : "/run/user/" + std::to_string(::geteuid());
    return folder + "/halvane/browser-bridge.socket";
}

bool isPrivateFolder(const std::string &folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

std::string jsonString(const std::string &text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

bool writeAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

class Relay {
public:
    explicit Relay(std::string hello) : m_hello(std::move(hello)) {}

    int run() {
        for (;;) {
            if (m_app < 0 && now() >= m_nextTry)
                connectToApp();
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {m_app, 0, 0}};
            if (m_app >= 0)
                fds[1].events = static_cast<short>(POLLIN | (m_toApp.empty() ? 0 : POLLOUT));
            const int timeout = m_app >= 0 ? -1 : static_cast<int>(std::max<long long>(0, m_nextTry - now()));
            if (::poll(fds, m_app >= 0 ? 2 : 1, timeout) < 0) {
                if (errno == EINTR)
                    continue;
                return 1;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (!readBrowser()) {
                    // The browser closed our input: the extension is gone. A browser often writes its last
                    // messages just before closing, and they still belong to the app.
                    flushToApp();
                    return 0;
                }
            }
            if (m_app >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
                readApp();
            if (m_app >= 0 && (fds[1].revents & POLLOUT))
                writeApp();
        }
    }

private:
    static long long now() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void connectToApp() {
        m_nextTry = now() + kRetryMs;
        const std::string path = socketPath();
        const std::string folder = path.substr(0, path.rfind('/'));
        if (!isPrivateFolder(folder)) {
            logOnce("waiting for Halvane (its runtime folder is missing or not private)");
            return;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || path.size() >= sizeof address.sun_path) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            logOnce("waiting for Halvane to run");
            ::close(fd);
            return;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            logOnce("refused a socket that belongs to another user");
            ::close(fd);
            return;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_app = fd;
        m_fromApp.clear();
        m_skippingLine = false;
        m_toApp = m_hello + "\n";
        logOnce("connected to Halvane");
    }

    void disconnect() {
        ::close(m_app);
        m_app = -1;
        m_toApp.clear();
        m_nextTry = now() + kRetryMs;
    }

    bool readBrowser() {
        char buffer[64 * 1024];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return true;
        if (n <= 0)
            return false;
        for (ssize_t i = 0; i < n;) {
            if (m_skip > 0) {
                const size_t take = std::min(m_skip, static_cast<size_t>(n - i));
                m_skip -= take;
                i += static_cast<ssize_t>(take);
                continue;
            }
            if (m_header.size() < 4) {
                m_header += buffer[i++];
                if (m_header.size() == 4) {
                    std::uint32_t length = 0;
                    std::memcpy(&length, m_header.data(), 4);
                    m_length = length;
                    m_message.clear();
                    if (m_length > kMaxMessage) {
                        logOnce("dropped a browser message over the size limit");
                        m_skip = m_length;
                        m_header.clear();
                    } else if (m_length == 0) {
                        m_header.clear();
                    }
                }
                continue;
            }
            const size_t take = std::min(m_length - m_message.size(), static_cast<size_t>(n - i));
            m_message.append(buffer + i, take);
            i += static_cast<ssize_t>(take);
            if (m_message.size() == m_length) {
                toApp(m_message);
                m_header.clear();
            }
        }
        return true;
    }

    void toApp(std::string message) {
        // Messages that come while the app is away are dropped: it pulls the whole state when it connects.
        if (m_app < 0)
            return;
        if (m_toApp.size() + message.size() > kMaxPendingToApp) {
            logOnce("Halvane is not reading; dropped browser messages");
            return;
        }
        // A line break can only be white space between JSON tokens: a space keeps the message one line.
        for (char &c : message)
            if (c == '\n' || c == '\r')
                c = ' ';
        m_toApp += message;
        m_toApp += '\n';
    }

    void writeApp() {
        const ssize_t n = ::send(m_app, m_toApp.data(), m_toApp.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            disconnect();
            return;
        }
        m_toApp.erase(0, static_cast<size_t>(n));
    }

    // Writes what is queued for the app, blocking, while the app takes some of it now and then; a socket that is
    // gone or an app that takes nothing for a while ends it.
    void flushToApp() {
        if (m_app < 0)
            return;
        long long stalledSince = now();
        while (m_app >= 0 && !m_toApp.empty()) {
            const long long left = stalledSince + kFinalFlushStallMs - now();
            if (left <= 0) {
                logOnce("Halvane took nothing more; dropped the last browser messages");
                return;
            }
            pollfd fd{m_app, POLLOUT, 0};
            const int ready = ::poll(&fd, 1, static_cast<int>(left));
            if (ready < 0 && errno != EINTR)
                return;
            if (ready <= 0)
                continue;
            if (fd.revents & (POLLERR | POLLHUP | POLLNVAL))
                return;
            const size_t before = m_toApp.size();
            writeApp();
            if (m_toApp.size() < before)
                stalledSince = now();
        }
    }

    void readApp() {
        char buffer[64 * 1024];
        const ssize_t n = ::recv(m_app, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0) {
            logOnce("Halvane went away; waiting for it to return");
            disconnect();
            return;
        }
        m_fromApp.append(buffer, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t end = m_fromApp.find('\n'); end != std::string::npos; end = m_fromApp.find('\n', start)) {
            const std::string_view line(m_fromApp.data() + start, end - start);
            start = end + 1;
            if (m_skippingLine) {
                m_skippingLine = false;
                continue;
            }
            // Checked on the whole line, which may have grown past the limit within the last read: a browser
            // disconnects a host that sends it more.
            if (line.size() > kMaxMessage) {
                logOnce("dropped a line from Halvane over the size limit");
                continue;
            }
            toBrowser(line);
        }
        m_fromApp.erase(0, start);
        if (m_fromApp.size() > kMaxMessage) {
            logOnce("dropped a line from Halvane over the size limit");
            m_fromApp.clear();
            m_skippingLine = true;
        }
    }

    void toBrowser(std::string_view line) {
        if (line.empty())
            return;
        if (!halvane::host::isJsonObject(line)) {
            logOnce("skipped a line from Halvane that is not a JSON object");
            return;
        }
        const auto length = static_cast<std::uint32_t>(line.size());
        char header[4];
        std::memcpy(header, &length, 4);
        if (!writeAll(STDOUT_FILENO, header, 4) || !writeAll(STDOUT_FILENO, line.data(), line.size()))
            std::exit(0); // The browser stopped reading: it is closing.
    }

    std::string m_hello;
    int m_app = -1;
    long long m_nextTry = 0;
    std::string m_toApp;
    std::string m_fromApp;
    bool m_skippingLine = false;
    std::string m_header;
    size_t m_length = 0;
    size_t m_skip = 0;
    std::string m_message;
};

} // namespace

int main(int argc, char **argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // The browser names its caller: the extension's origin (Chromium family) or the manifest path and add-on id
    // (Firefox). The app tells the family from it.
    std::string hello = R"({"type":"hello","caller":[)";
    for (int i = 1; i < argc; ++i)
        hello += (i > 1 ? "," : "") + jsonString(argv[i]);
    hello += "]}";
    return Relay(std::move(hello)).run();
}
