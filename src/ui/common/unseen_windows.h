#pragma once

#include <QObject>

namespace halvane {

class MemoryRelease;

// Top-level windows nobody sees give back what they draw with. A window that hides or is minimised asks for a memory
// release; the release first lets every window then still out of sight (hidden, or minimised) drop its backing
// store, the frame Qt keeps of it (the next paint makes a new one, as for a window first shown), and the kit's
// pictures of it; the caches of drawn symbols and pixmaps start afresh; then the heap's free pages go back to the
// system.
class UnseenWindows final : public QObject {
    Q_OBJECT
public:
    // Watches the application's windows for as long as this lives.
    explicit UnseenWindows(MemoryRelease &release, QObject *parent = nullptr);
    ~UnseenWindows() override;

    // What windows out of sight hold now, dropped; returns how many backing stores went.
    static int dropUnseen();
    // What a release does: dropUnseen(), the kept symbol glyphs and Qt's pixmap cache dropped, then the heap trimmed.
    static void release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MemoryRelease &m_release;
};

} // namespace halvane
