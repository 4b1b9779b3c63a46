#pragma once

#include <QList>
#include <QString>

#include "core/cell.h"

namespace tavelo {

// The six optional features, one cell each.
struct FeatureFlagCells {
    Cell<bool> ocrEnabledFlag{true};
    Cell<bool> smartTypeDetectionFlag{true};
    Cell<bool> urlFaviconsFlag{false};
    Cell<bool> updateCheckFlag{true};
    Cell<bool> dragOutFlag{true};
    Cell<bool> featureRequestsFlag{true};
};

struct FeatureFlag {
    QString key;
    QString title;
    QString description;
    Cell<bool> FeatureFlagCells::*provider;
    bool defaultValue;

    QString storedKey() const; // "tavelo.flag." + key
    QString switchId() const;  // "flag_" + key + "Switch"
};

// The flags in the order of the settings rows and of loading; the two
// descriptions that name a server are built from the deployment settings.
const QList<FeatureFlag> &kFeatureFlags();

QString faviconsFlagDescription(const QString &faviconBaseUrl);
QString updateCheckFlagDescription(const QString &updateFeedUrl);

} // namespace tavelo
