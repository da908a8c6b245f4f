#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace halvane {

// The "[Desktop Entry]" group of a freedesktop.org desktop entry file, with the escapes of its values decoded.
class DesktopEntryFile {
public:
    // Nothing when the file cannot be read, is unreasonably large or has no "[Desktop Entry]" group.
    static std::optional<DesktopEntryFile> read(const QString &path);
    static std::optional<DesktopEntryFile> parse(const QByteArray &contents);

    // Exactly this key ("Name", or a localised "Name[de]").
    std::optional<QString> value(const QString &key) const;
    // The key's value for a locale such as "de_DE", falling back to the language and then to the plain key.
    std::optional<QString> localizedValue(const QString &key, const QString &locale) const;
    // True only for the value "true".
    bool isTrue(const QString &key) const { return value(key) == QStringLiteral("true"); }
    bool isApplication() const { return value(QStringLiteral("Type")) == QStringLiteral("Application"); }

private:
    QHash<QString, QString> m_values;
};

} // namespace halvane
