#pragma once

#include "platform/user_defaults.h"

namespace halvane {

// Settings kept in one JSON file (by default ~/.config/halvane/defaults.json). Each value records its type so that
// integers, reals, texts and data read back exactly. The file is replaced atomically on every change; a file that
// cannot be read is moved aside, never overwritten.
class JsonFileUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    explicit JsonFileUserDefaults(QString path, QObject *parent = nullptr);

    static QString defaultPath();
    QString path() const { return m_path; }

    // The on-disk form, shared with tests of the format.
    static QByteArray encode(const QHash<QString, Value> &values);
    // Returns false when the bytes are not a settings document; `skipped` counts entries that had to be dropped.
    static bool decode(const QByteArray &bytes, QHash<QString, Value> &values, int &skipped);

protected:
    void persist() override;

private:
    void load();
    void keepAside(const QString &reason);

    QString m_path;
    bool m_writable = true;
};

} // namespace halvane
