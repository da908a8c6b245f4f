#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvane {

// The local stand-in for the "ai-proxy" analysis function: a recommendation made by fixed rules from the task text
// and the application list, in the answer shape the app decodes.
class TaskRecommender {
public:
    // Nothing when the request is not {"task": text, "apps": [{"name", "bundleID", "category"}...]}; `error` says why.
    static std::optional<QJsonObject> recommend(const QJsonObject &request, QString *error);
};

} // namespace halvane
