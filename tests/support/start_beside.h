#pragma once

#include "app/single_instance.h"

#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <future>

namespace halvane::test {

// A later start as another process makes it: it hands over on a thread of its own and waits there for the answer,
// which a running instance in this process gives from the event loop that runs here meanwhile. First from the hand-over
// goes on to listen here, as the program does once its application exists.
inline SingleInstance::Start startBeside(SingleInstance &starting, const QList<QUrl> &urls, bool quickStart = false,
                                         int timeoutMs = 10000) {
    std::future<SingleInstance::Start> handed =
        std::async(std::launch::async, [&] { return starting.handOver(urls, timeoutMs, quickStart); });
    const auto ready = [&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    while (!QTest::qWaitFor(ready, 1000)) {
        // the hand-over ends within its own time limit
    }
    const SingleInstance::Start result = handed.get();
    QCoreApplication::processEvents(); // its log lines, passed to this thread
    return result == SingleInstance::Start::First ? starting.listenAfterHandOver() : result;
}

} // namespace halvane::test
