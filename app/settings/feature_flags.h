#pragma once

#include <QList>
#include <QString>

#include "settings/app_settings.h"

namespace tavelo {

// How a feature flag is shown: its title, its description and its switch.
// The flag itself (stored key, default, loading) is its setting in
// AppSettings.
struct FeatureFlag {
    QString key;
    QString title;
    QString description;
    Setting<bool> AppSettings::*setting;

    QString storedKey() const; // "tavelo.flag." + key
    QString switchId() const; // "flag_" + key + "Switch"
};

// The flags in the order of the settings rows and of loading; the two
// descriptions that name a server are built from the deployment settings.
const QList<FeatureFlag> &kFeatureFlags();

QString faviconsFlagDescription(const QString &faviconBaseUrl);
QString updateCheckFlagDescription(const QString &updateFeedUrl);

} // namespace tavelo
