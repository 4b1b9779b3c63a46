#pragma once

#include <QCoroTask>

namespace tavelo {

class AppState;

// Each loader reads its keys from the preference store and writes the present
// ones into their cells, in table order; a key holding another type stops
// that loader there. Loaders never write the store. Started one after the
// other they finish in the same order, so the start-paused rule always wins
// over the stored capture switch.
QCoro::Task<> getThemeSavedData(AppState &state);
QCoro::Task<> getCaptureEnabledSavedData(AppState &state);
QCoro::Task<> getSettingsSavedData(AppState &state);
QCoro::Task<> getFeatureFlagsSavedData(AppState &state);
QCoro::Task<> getSidebarCollapsedSavedData(AppState &state);
QCoro::Task<> getAppearanceSavedData(AppState &state);

// Starts the six loaders in order; the task ends when all have finished.
QCoro::Task<> loadSavedData(AppState &state);

} // namespace tavelo
