/*
 * Loads the audio module on demand with dlopen and forwards the audio_module::Output calls to the
 * output object the module creates. load() tries the candidate paths in order and keeps the first
 * file that opens and exports the create symbol. A failure is remembered, so the search and its
 * log line happen only once. The volume is held here, so a value set before loading reaches the
 * output once it exists. Only start() triggers loading; stop and the queries answer as idle until
 * then.
 */
#include "platform/linux/module_audio_output.h"

#include "platform/linux/companion_files.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

#include <dlfcn.h>

namespace halvane {

// A given list replaces the standard one entirely; an empty list means no path is tried at all.
ModuleAudioOutput::ModuleAudioOutput(std::optional<QStringList> candidates)
    : m_candidates(candidates ? *candidates : standardCandidates()) {}

// The module stays mapped once loaded: Qt Multimedia keeps threads and objects of its own for the process's life.
ModuleAudioOutput::~ModuleAudioOutput() = default;

QStringList ModuleAudioOutput::standardCandidates() {
    return companion_files::candidates(QCoreApplication::applicationDirPath(), QLatin1String(audio_module::fileName),
                                       QStringLiteral(HALVANE_AUDIO_MODULE_BUILD_PATH));
}

bool ModuleAudioOutput::load() {
    if (m_output)
        return true;
    if (m_loadFailed)
        return false;
    QStringList problems;
    for (const QString &candidate : std::as_const(m_candidates)) {
        // Paths that are not regular files are skipped without a note, so the problems list names
        // only files that exist but would not load.
        if (!QFileInfo(candidate).isFile())
            continue;
        // RTLD_NOW resolves every symbol at once, so a module with missing dependencies fails here
        // rather than at its first call; RTLD_LOCAL keeps its symbols out of later loads.
        void *module = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            problems << QString::fromLocal8Bit(dlerror());
            continue;
        }
        const auto create = reinterpret_cast<audio_module::Create>(dlsym(module, audio_module::createSymbol));
        if (!create) {
            problems << QStringLiteral("%1 lacks %2").arg(candidate, QLatin1String(audio_module::createSymbol));
            dlclose(module);
            continue;
        }
        m_output.reset(create(&Log::line));
        m_output->setVolume(m_volume);
        return true;
    }
    // From here on load() returns false at once, so a module installed later is not picked up by
    // this object.
    m_loadFailed = true;
    Log::line(QStringLiteral("⚠️ The audio module is missing (looked for %1%2): no sound plays")
                  .arg(Log::printable(m_candidates.join(QStringLiteral(", "))),
                       problems.isEmpty()
                           ? QString()
                           : QStringLiteral("; ") + Log::printable(problems.join(QStringLiteral("; ")))));
    return false;
}

bool ModuleAudioOutput::start(AudioRenderSource &source, QString *errorDescription) {
    if (!load()) {
        if (errorDescription)
            *errorDescription = QStringLiteral("the audio module is missing");
        return false;
    }
    return m_output->start(source, errorDescription);
}

void ModuleAudioOutput::stop() {
    if (m_output)
        m_output->stop();
}

void ModuleAudioOutput::setVolume(float volume) {
    // For example 1.5 is kept as 1.0 and -0.2 as 0.0, both here and in the module's output.
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_output)
        m_output->setVolume(m_volume);
}

bool ModuleAudioOutput::isRunning() const {
    return m_output && m_output->isRunning();
}

int ModuleAudioOutput::sampleRate() const {
    return m_output ? m_output->sampleRate() : 0;
}

} // namespace halvane
