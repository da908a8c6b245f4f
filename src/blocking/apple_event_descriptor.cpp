/*
 * Converts a returned Apple Event descriptor into a script value by switching on its type code and
 * calling itself on each list item. fourCharCode packs the four letters into one 32-bit number,
 * first letter highest, so each case label is a compile-time constant.
 */
#include "blocking/apple_event_descriptor.h"

#include <algorithm>

namespace halvane {

ScriptValue convertDescriptor(const AppleEventDescriptor &descriptor) {
    switch (descriptor.typeCode) {
    case AppleEventDescriptor::fourCharCode("true"):
        return ScriptValue::fromBool(true);
    case AppleEventDescriptor::fourCharCode("fals"):
        return ScriptValue::fromBool(false);
    case AppleEventDescriptor::fourCharCode("long"):
    case AppleEventDescriptor::fourCharCode("shor"):
        return ScriptValue::fromInteger(descriptor.int32Value);
    case AppleEventDescriptor::fourCharCode("list"): {
        QList<ScriptValue> items;
        // Items past the ones present cannot be fetched and would be left out anyway.
        const qint64 count = std::min<qint64>(descriptor.itemCount, descriptor.items.size());
        // The index runs from 1 to count and reads items[index - 1]. With itemCount 3 and two
        // items held, count is 2, so only items[0] and items[1] are converted.
        for (qint64 index = 1; index <= count; ++index) {
            ScriptValue item = convertDescriptor(descriptor.items[index - 1]);
            if (item.type != ScriptValue::Type::Null)
                items.append(std::move(item));
        }
        return ScriptValue::fromList(std::move(items));
    }
    default:
        return descriptor.stringValue ? ScriptValue::fromText(*descriptor.stringValue) : ScriptValue{};
    }
}

} // namespace halvane
