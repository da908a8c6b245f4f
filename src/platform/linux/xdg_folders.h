#pragma once

#include <QString>

namespace halvane {

// Folders under the user's XDG base folders (~/.config, ~/.local/share, ~/.cache) and the base folders themselves.
class XdgFolders {
public:
    // Makes `path` and every missing folder above it owner-only (0700), as the base-directory rules ask: a base
    // folder this program creates must not open the user's files to others. Folders that exist are left as they
    // are. True when `path` is a folder afterwards.
    static bool makePath(const QString &path);
};

} // namespace halvane
