#pragma once

#include <string_view>

namespace halvane::host {

// Whether the text is one JSON object (RFC 8259) and nothing else but white space, nested at most `maxDepth` deep.
// Browsers drop their port on a message that is not JSON, so nothing else is passed on to them.
bool isJsonObject(std::string_view text, int maxDepth = 64);

} // namespace halvane::host
