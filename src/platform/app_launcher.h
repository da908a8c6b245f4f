#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// Where an installed application lives, found by its bundle identifier.
struct AppLocation {
    QString appId;
    // The file that describes the application (a desktop entry on Linux).
    QString path;
    // Its icon: a theme icon name or an absolute file path; empty when it names none.
    QString icon;

    bool operator==(const AppLocation &) const = default;
};

// Finds installed applications by bundle identifier and opens them. Main thread only.
class AppLauncher {
public:
    using Completion = std::function<void(std::optional<QString> error)>;

    virtual ~AppLauncher() = default;

    virtual std::optional<AppLocation> locate(const QString &appId) = 0;
    // Starts the application with default options; `done` receives none on success or the error's description.
    // It is called later, on the main thread.
    virtual void open(const AppLocation &location, Completion done) = 0;
};

} // namespace halvane
