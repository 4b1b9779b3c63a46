#pragma once

#include <QList>
#include <QString>

#include "support/cell.h"

namespace tavelo {

// The six optional features, one cell each.
struct FeatureFlagProviders {
    Cell<bool> ocrEnabledFlagProvider{true};
    Cell<bool> smartTypeDetectionFlagProvider{true};
    Cell<bool> urlFaviconsFlagProvider{false};
    Cell<bool> updateCheckFlagProvider{true};
    Cell<bool> dragOutFlagProvider{true};
    Cell<bool> featureRequestsFlagProvider{true};
};

struct FeatureFlag {
    QString key;
    QString title;
    QString description;
    Cell<bool> FeatureFlagProviders::*provider;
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
