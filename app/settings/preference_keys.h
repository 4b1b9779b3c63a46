#pragma once

#include <QString>

namespace tavelo::prefkeys {

// The stored lists, letter for letter. (The settings' keys are declared with
// the settings, in app_settings.h.)
inline const QString kHistory = QStringLiteral("tavelosharedappkeyRandomGenreated2022#nicepreferences");
inline const QString kSnippets = QStringLiteral("tavelo.snippets.v1");

} // namespace tavelo::prefkeys
