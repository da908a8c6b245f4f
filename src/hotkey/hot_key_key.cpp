/*
 * Gives each HotKeyKey case its stored text, its virtual key code and its Qt key from one table
 * indexed by the case, and finds a case from any of those three. Each lookup walks allCases() in
 * case order and returns the first match, or nullopt when nothing matches. linuxName() builds on
 * rawValue(), replacing only the arrows' glyphs with words.
 */
#include "hotkey/hot_key_key.h"

#include <array>

namespace halvane {

namespace {

// One table row. The rows must stay in Case order, because rawValue(), keyCode() and qtKey() index
// the table by m_case. A new case needs a row at the same position and a larger array size.
struct KeyInfo {
    const char16_t *raw;
    quint16 keyCode;
    int qtKey;
};

// In case order.
constexpr std::array<KeyInfo, 31> keys = {{
    {u"A", 0, Qt::Key_A},      {u"B", 11, Qt::Key_B},      {u"C", 8, Qt::Key_C},          {u"D", 2, Qt::Key_D},
    {u"E", 14, Qt::Key_E},     {u"F", 3, Qt::Key_F},       {u"G", 5, Qt::Key_G},          {u"H", 4, Qt::Key_H},
    {u"I", 34, Qt::Key_I},     {u"J", 38, Qt::Key_J},      {u"K", 40, Qt::Key_K},         {u"L", 37, Qt::Key_L},
    {u"M", 46, Qt::Key_M},     {u"N", 45, Qt::Key_N},      {u"O", 31, Qt::Key_O},         {u"P", 35, Qt::Key_P},
    {u"Q", 12, Qt::Key_Q},     {u"R", 15, Qt::Key_R},      {u"S", 1, Qt::Key_S},          {u"T", 17, Qt::Key_T},
    {u"U", 32, Qt::Key_U},     {u"V", 9, Qt::Key_V},       {u"W", 13, Qt::Key_W},         {u"X", 7, Qt::Key_X},
    {u"Y", 16, Qt::Key_Y},     {u"Z", 6, Qt::Key_Z},       {u"↑", 126, Qt::Key_Up},       {u"↓", 125, Qt::Key_Down},
    {u"←", 123, Qt::Key_Left}, {u"→", 124, Qt::Key_Right}, {u"Space", 49, Qt::Key_Space},
}};

} // namespace

// Built once on first use. The loop relies on space being the last enumerator, which gives 31
// cases matching the table's 31 rows.
const QList<HotKeyKey> &HotKeyKey::allCases() {
    static const QList<HotKeyKey> cases = [] {
        QList<HotKeyKey> list;
        for (int i = 0; i <= space; ++i)
            list.append(HotKeyKey(static_cast<Case>(i)));
        return list;
    }();
    return cases;
}

// Compares against the full stored text, so "F" gives f and "Space" gives space. The arrows match
// only by their glyph: "Up" gives nullopt.
std::optional<HotKeyKey> HotKeyKey::fromRawValue(const QString &raw) {
    for (const HotKeyKey &k : allCases())
        if (k.rawValue() == raw)
            return k;
    return std::nullopt;
}

// The table's codes are all distinct, so at most one case matches. For example, 3 gives f and 126
// gives up.
std::optional<HotKeyKey> HotKeyKey::fromKeyCode(quint16 keyCode) {
    for (const HotKeyKey &k : allCases())
        if (k.keyCode() == keyCode)
            return k;
    return std::nullopt;
}

// Only the 31 Qt keys in the table are known, so a digit or a function key gives nullopt.
std::optional<HotKeyKey> HotKeyKey::fromQtKey(int qtKey) {
    for (const HotKeyKey &k : allCases())
        if (k.qtKey() == qtKey)
            return k;
    return std::nullopt;
}

// The arrows' raw values are glyphs, which a desktop shortcut cannot use. Letters and "Space" pass
// through unchanged.
QString HotKeyKey::linuxName() const {
    switch (m_case) {
    case up:
        return QStringLiteral("Up");
    case down:
        return QStringLiteral("Down");
    case left:
        return QStringLiteral("Left");
    case right:
        return QStringLiteral("Right");
    default:
        return rawValue();
    }
}

// m_case must be one of the enumerators, or the index runs past the table.
QString HotKeyKey::rawValue() const {
    return QString::fromUtf16(keys[m_case].raw);
}

quint16 HotKeyKey::keyCode() const {
    return keys[m_case].keyCode;
}

int HotKeyKey::qtKey() const {
    return keys[m_case].qtKey;
}

} // namespace halvane
