#include "gallery_environment.h"

#include "session/anchor_chain.h"

#include <QCoreApplication>

namespace halvane::gallery {

Environment::Environment(theme::Appearance appearance)
    : m_appearance(appearance), m_fixture(std::make_unique<test::DiveEngineFixture>()) {
    // As on this desktop: there is no accessibility settings page to open.
    m_fixture->accessibility.hasSettings = false;
}

Environment::~Environment() {
    // Objects of the shot go before the engine they may observe.
    while (!m_owned.empty())
        m_owned.pop_back();
}

void Environment::startDive(const DiveMode &mode, const QString &anchor) {
    m_fixture->start(mode, anchor);
    engine().setCurrentAnchorChain(defaultAnchorChain(anchor));
    QCoreApplication::processEvents();
}

void Environment::advance(double seconds) {
    m_fixture->advance(seconds);
    QCoreApplication::processEvents();
}

QStringList Environment::logLines() const {
    return m_fixture->log.lines();
}

} // namespace halvane::gallery
