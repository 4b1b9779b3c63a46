#pragma once

#include <QString>

namespace tavelo::prefkeys {

// Stored keys, letter for letter; the three without a dot are older keys.
inline const QString kTheme = QStringLiteral("tavleotheme");
inline const QString kAlwaysTrim = QStringLiteral("taveloalwaystrim");
inline const QString kCaptureEnabled = QStringLiteral("tavelo.captureEnabled");
inline const QString kStartPaused = QStringLiteral("tavelo.startPaused");
inline const QString kMaxUnpinned = QStringLiteral("tavelo.maxUnpinned");
inline const QString kSidebarCollapsed = QStringLiteral("tavelo.sidebarCollapsed");
inline const QString kAccentColor = QStringLiteral("tavelo.accentColor");
inline const QString kCardWidth = QStringLiteral("tavelo.cardWidth");
inline const QString kFlagPrefix = QStringLiteral("tavelo.flag.");
inline const QString kHistory = QStringLiteral("tavelosharedappkeyRandomGenreated2022#nicepreferences");
inline const QString kSnippets = QStringLiteral("tavelo.snippets.v1");

} // namespace tavelo::prefkeys
