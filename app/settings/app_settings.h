#pragma once

#include <QString>

#include <limits>

#include "core/ignored_programs.h"
#include "models/enums.h"
#include "settings/setting.h"

namespace tavelo {

// A feature flag is stored under this prefix and its key ("tavelo.flag.dragOut").
inline const QString kFeatureFlagKeyPrefix = QStringLiteral("tavelo.flag.");

inline SettingDeclaration<bool> featureFlag(const QString &key, bool defaultValue)
{
    return { .loader = SettingsLoader::FeatureFlags, .key = kFeatureFlagKeyPrefix + key, .defaultValue = defaultValue };
}

// Tavelo's settings table: every setting declared once, with its stored key
// (letter for letter; the two without a dot are older keys), its type, its
// default, the check of its stored values and its loader. Declared in loader
// order; within a loader the order here is the order of loading. The feature
// flags' titles and descriptions are in feature_flags.h.
class AppSettings : public SettingsTable {
public:
    // Theme
    Setting<bool> darkMode {
        this, { .loader = SettingsLoader::Theme, .key = QStringLiteral("tavleotheme"), .defaultValue = true }
    }; // true = dark
    Setting<bool> alwaysTrimCopiedText { this,
        { .loader = SettingsLoader::Theme, .key = QStringLiteral("taveloalwaystrim"), .defaultValue = false } };

    // Capture
    Setting<bool> captureEnabled { this,
        { .loader = SettingsLoader::Capture, .key = QStringLiteral("tavelo.captureEnabled"), .defaultValue = true } };
    // The end of a timed pause, in milliseconds since the epoch; 0: capture is
    // not paused for a while (it runs, or stays paused until resumed).
    Setting<qint64> pausedUntil { this,
        { .loader = SettingsLoader::Capture,
            .key = QStringLiteral("tavelo.pausedUntil"),
            .defaultValue = 0,
            .check = clampedTo<qint64>(0, std::numeric_limits<qint64>::max()) } };

    // General. Starting paused switches capture off, whatever the stored
    // capture switch (loaded before) says. A stored cap outside the range the
    // settings screen offers is taken as the nearest end of it before it can
    // evict: a large cap never turns into a smaller default.
    static constexpr qint64 kMinMaxUnpinned = 500;
    static constexpr qint64 kMaxMaxUnpinned = 10000;
    Setting<int, qint64> maxUnpinned { this,
        { .loader = SettingsLoader::General,
            .key = QStringLiteral("tavelo.maxUnpinned"),
            .defaultValue = 5000,
            .check = clampedTo<qint64>(kMinMaxUnpinned, kMaxMaxUnpinned) } };
    Setting<bool> startPaused { this,
        { .loader = SettingsLoader::General,
            .key = QStringLiteral("tavelo.startPaused"),
            .defaultValue = false,
            .whenLoaded = [this](bool paused, const SettingsRead &read) {
                if (paused && read.mayApply(captureEnabled))
                    captureEnabled.write(false);
                // Paused from the start means until resumed, not until a
                // timed pause of the last run ends.
                if (paused && read.mayApply(pausedUntil))
                    pausedUntil.write(0);
            } } };
    // Unpinned entries older than this many days are forgotten; 0 never.
    Setting<int, qint64> forgetUnpinnedAfterDays { this,
        { .loader = SettingsLoader::General,
            .key = QStringLiteral("tavelo.forgetUnpinnedAfterDays"),
            .defaultValue = 0,
            .check = clampedTo<qint64>(0, 3650) } };

    // The programs whose copies are never read, one name a line
    // (ignored_programs.h); the password managers at first.
    Setting<QString> ignoredPrograms { this,
        { .loader = SettingsLoader::General,
            .key = QStringLiteral("tavelo.ignoredPrograms"),
            .defaultValue = ignoredProgramsToText(defaultIgnoredPrograms()) } };

    // FeatureFlags: the optional features, in the order of the settings rows.
    Setting<bool> ocrEnabledFlag { this, featureFlag(QStringLiteral("ocrEnabled"), true) };
    Setting<bool> smartTypeDetectionFlag { this, featureFlag(QStringLiteral("smartTypeDetection"), true) };
    Setting<bool> urlFaviconsFlag { this, featureFlag(QStringLiteral("urlFavicons"), false) };
    Setting<bool> updateCheckFlag { this, featureFlag(QStringLiteral("updateCheck"), true) };
    Setting<bool> dragOutFlag { this, featureFlag(QStringLiteral("dragOut"), true) };
    Setting<bool> featureRequestsFlag { this, featureFlag(QStringLiteral("featureRequests"), true) };

    // Sidebar
    Setting<bool> sidebarCollapsed {
        this,
        { .loader = SettingsLoader::Sidebar, .key = QStringLiteral("tavelo.sidebarCollapsed"), .defaultValue = false }
    };

    // Appearance: an accent index out of range is ignored; the card width is
    // kept within 250 to 390.
    Setting<AccentColor, qint64> accentColor { this,
        { .loader = SettingsLoader::Appearance,
            .key = QStringLiteral("tavelo.accentColor"),
            .defaultValue = AccentColor::blue,
            .check = indexBelow(kAccentColorCount) } };
    Setting<double> cardWidth { this,
        { .loader = SettingsLoader::Appearance,
            .key = QStringLiteral("tavelo.cardWidth"),
            .defaultValue = 310.0,
            .check = clampedTo(250.0, 390.0) } };

    // Not stored: whether the autostart entry exists, as the host last said.
    Setting<bool> launchAtLogin { this, { .defaultValue = false } };
};

} // namespace tavelo
