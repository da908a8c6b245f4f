#pragma once

#include "platform/script_runner.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// The parts of a returned Apple Event descriptor a script result is read from: its four-character type code, item
// count and items (an index past `items` cannot be fetched), 32-bit integer value and string value.
struct AppleEventDescriptor {
    quint32 typeCode = 0;
    qint64 itemCount = 0;
    QList<AppleEventDescriptor> items;
    qint32 int32Value = 0;
    std::optional<QString> stringValue;

    static constexpr quint32 fourCharCode(const char (&code)[5]) {
        return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) | (quint32(quint8(code[2])) << 8) |
               quint32(quint8(code[3]));
    }
};

// The script value a descriptor stands for: 'true'/'fals' truth values, 'long'/'shor' integers, 'list' lists
// (items that cannot be fetched or convert to nothing are left out), anything else its string value or nothing.
ScriptValue convertDescriptor(const AppleEventDescriptor &descriptor);

} // namespace halvane
