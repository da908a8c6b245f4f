#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace halvane {

// The key of the hotkey: a letter, an arrow or the space bar. `keyCode` is the ANSI virtual key code that the
// stored settings and the recorder speak; `qtKey` is how the key arrives on this system.
class HotKeyKey {
public:
    enum Case {
        a,
        b,
        c,
        d,
        e,
        f,
        g,
        h,
        i,
        j,
        k,
        l,
        m,
        n,
        o,
        p,
        q,
        r,
        s,
        t,
        u,
        v,
        w,
        x,
        y,
        z,
        up,
        down,
        left,
        right,
        space
    };

    constexpr HotKeyKey(Case c = f) : m_case(c) {}

    static const QList<HotKeyKey> &allCases();
    static std::optional<HotKeyKey> fromRawValue(const QString &raw);
    static std::optional<HotKeyKey> fromKeyCode(quint16 keyCode);
    static std::optional<HotKeyKey> fromQtKey(int qtKey);

    Case value() const { return m_case; }
    QString rawValue() const;
    // The name a Linux desktop shows in a shortcut: the letter, "Space", or the arrow's name ("Left").
    QString linuxName() const;
    quint16 keyCode() const;
    int qtKey() const;

    bool operator==(const HotKeyKey &) const = default;

private:
    Case m_case;
};

} // namespace halvane

Q_DECLARE_METATYPE(halvane::HotKeyKey)
