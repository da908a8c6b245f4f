// Getting ready for a dive's first look without holding the main thread: the desktop entries read on a worker, the
// first listing of every process read a slice a turn, and whoever waits for the look called once both are through.
#include "platform/linux/proc_workspace.h"

#include "platform/log.h"

#include <QMetaObject>

#include <algorithm>
#include <system_error>
#include <utility>

namespace halvane {

void ProcWorkspace::whenReadyToLook(QObject *context, std::function<void()> ready) {
    if (!looksWait() && !m_indexDirty && (m_scanned || m_procFd < 0)) {
        ready();
        return;
    }
    m_waitingForEntries.append({QPointer<QObject>(context), std::move(ready)});
    if (looksWait())
        return;
    if (!m_indexDirty) {
        refresh(false, Recheck::young, Reissued::none(), std::nullopt, true);
        if (!m_slicing)
            callWaiting();
        return;
    }
    m_entryChangesRead = m_entryChanges;
    try {
        // Parsing every entry (hundreds on a desktop, with all their translations) is the slow part of a first look.
        m_entryReader = std::thread([this, dirs = m_index.applicationDirs()] {
            m_entriesRead.emplace(dirs, DesktopEntryIndex::Reading::now);
            QMetaObject::invokeMethod(this, [this] { adoptEntries(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error &e) {
        // No thread to be had: read here, as a look would.
        Log::line(QStringLiteral("ProcWorkspace: no thread to read the desktop entries on (%1); read at the look")
                      .arg(QString::fromLocal8Bit(e.what())));
        callWaiting();
    }
}

void ProcWorkspace::callWaiting() {
    for (const auto &[context, ready] : std::exchange(m_waitingForEntries, {}))
        if (context)
            ready();
}

void ProcWorkspace::continueFirstPass() {
    if (!m_slicing)
        return;
    const qsizetype count = std::min(m_firstPassSlice, m_firstPass.size());
    readProcesses(m_procFd, m_firstPass.first(count), m_firstPassRead);
    m_firstPass.remove(0, count);
    if (!m_firstPass.isEmpty()) {
        QMetaObject::invokeMethod(this, &ProcWorkspace::continueFirstPass, Qt::QueuedConnection);
        return;
    }
    // Helpers are told from apps by their parents: named once every process is known.
    followApps(std::exchange(m_firstPassRead, {}), false);
    m_slicing = false;
    m_scanned = true;
    m_runningStale = true;
    callWaiting();
    if (m_watchers > 0 && m_urgentDirty)
        armUrgentWatches();
}

void ProcWorkspace::adoptEntries() {
    if (!m_entryReader.joinable())
        return;
    m_entryReader.join();
    m_index = std::move(*m_entriesRead);
    m_entriesRead.reset();
    // A folder that changed while the worker read is read again by the next look.
    m_indexDirty = m_entryChanges != m_entryChangesRead;
    m_runningStale = true;
    m_urgentDirty = !m_urgentIds.isEmpty();
    // The first listing, sliced, before whoever waits is called; a look that finds the entries changed meanwhile
    // reads them here.
    if (!m_scanned && !m_indexDirty && m_procFd >= 0 && (m_watchers > 0 || !m_waitingForEntries.isEmpty())) {
        refresh(false, Recheck::young, Reissued::none(), std::nullopt, true);
        if (m_slicing)
            return;
    }
    callWaiting();
    if (m_watchers > 0 && !m_scanned)
        refresh(false, Recheck::young, Reissued::none());
    if (m_watchers > 0 && m_urgentDirty)
        armUrgentWatches();
}

} // namespace halvane
