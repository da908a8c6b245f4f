#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace halvane {

// Small secrets (the account session) kept outside the settings file. Operations are asynchronous; completions run
// on the thread that called. A write or remove never fails from the caller's point of view: a store that cannot
// reach its backing service keeps the value for this run only.
class SecretStore {
public:
    using ReadDone = std::function<void(std::optional<QByteArray>)>;
    using Done = std::function<void()>;

    virtual ~SecretStore() = default;

    virtual void read(const QString &key, ReadDone done) = 0;
    virtual void write(const QString &key, const QByteArray &secret, Done done = {}) = 0;
    virtual void remove(const QString &key, Done done = {}) = 0;
    // Whether what was written outlives this run; false once the store found no service to keep it in.
    virtual bool keepsAcrossRuns() const { return true; }
};

} // namespace halvane
