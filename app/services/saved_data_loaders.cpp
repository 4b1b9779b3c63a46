/*
 * Copies stored preferences into the application state's cells at start. Each loader describes its
 * work as a list of steps, a key with a function that applies its value, and load() fetches the
 * values together and applies them in list order. The loaders share the capture cell, so the order
 * in which they are started matters. The state must outlive the tasks, since the steps hold
 * references into it.
 */
#include "services/saved_data_loaders.h"

#include <QCoroFuture>

#include <algorithm>
#include <functional>
#include <vector>

#include "history/app_state.h"
#include "settings/preference_keys.h"

namespace tavelo {

namespace {

// One key of a loader: how to apply a present value. Returns false when the
// stored value has another type, which stops the loader.
using Apply = std::function<bool(const PrefValue &)>;
struct Step {
    QString key;
    Apply apply;
};

template <typename T>
Apply into(std::function<void(const T &)> set)
{
    // An absent value counts as success: the cell keeps what it has and the loader goes on. Only a
    // value of another type returns false.
    return [set = std::move(set)](const PrefValue &v) {
        const PrefRead<T> r = prefAs<T>(v);
        if (r.wrongType())
            return false;
        if (r.present())
            set(r.value);
        return true;
    };
}

template <typename T>
Apply intoCell(Cell<T> &cell)
{
    return into<T>([&cell](const T &v) { cell.write(v); });
}

// The steps are taken by value, so they live in the coroutine's frame while the store is read; the
// callers' lists are gone by then.
QCoro::Task<> load(AppState &state, QList<Step> steps)
{
    QStringList keys;
    for (const Step &step : steps)
        keys.append(step.key);
    const QList<PrefValue> values = co_await state.prefs().values(keys);
    // Steps already applied stay applied when a later one stops the loop. value(i) gives a default
    // value if the store returned fewer values than keys.
    for (qsizetype i = 0; i < steps.size(); ++i)
        if (!steps[i].apply(values.value(i)))
            co_return;
}

} // namespace

QCoro::Task<> getThemeSavedData(AppState &state)
{
    return load(state, {{prefkeys::kTheme, intoCell(state.darkMode)},
                        {prefkeys::kAlwaysTrim, intoCell(state.alwaysTrimCopiedText)}});
}

QCoro::Task<> getCaptureEnabledSavedData(AppState &state)
{
    return load(state, {{prefkeys::kCaptureEnabled, intoCell(state.captureEnabled)}});
}

QCoro::Task<> getSettingsSavedData(AppState &state)
{
    return load(state, {
        {prefkeys::kMaxUnpinned, into<qint64>([&state](qint64 v) { state.maxUnpinned.write(int(v)); })},
        {prefkeys::kStartPaused, into<bool>([&state](bool paused) {
             state.startPaused.write(paused);
             // Only true touches the capture cell; with false the stored capture switch stands.
             if (paused)
                 state.captureEnabled.write(false);
         })},
    });
}

QCoro::Task<> getFeatureFlagsSavedData(AppState &state)
{
    QList<Step> steps;
    // The flag table drives the list: provider selects the member cell that receives the value
    // stored under the flag's key.
    for (const FeatureFlag &flag : kFeatureFlags())
        steps.append({flag.storedKey(), intoCell(static_cast<FeatureFlagCells &>(state).*flag.provider)});
    return load(state, std::move(steps));
}

QCoro::Task<> getSidebarCollapsedSavedData(AppState &state)
{
    return load(state, {{prefkeys::kSidebarCollapsed, intoCell(state.sidebarCollapsed)}});
}

QCoro::Task<> getAppearanceSavedData(AppState &state)
{
    return load(state, {
        {prefkeys::kAccentColor, into<qint64>([&state](qint64 index) {
             // Checked before the cast, so no index outside the enum's range reaches the cell. A
             // bad index is ignored and the card width is still loaded.
             if (index >= 0 && index < kAccentColorCount)
                 state.accentColor.write(static_cast<AccentColor>(index));
         })},
        {prefkeys::kCardWidth, into<double>([&state](double width) {
             // A width outside the range is moved to the nearest limit, not dropped as a bad
             // colour index is.
             state.cardWidth.write(std::clamp(width, kMinCardWidth, kMaxCardWidth));
         })},
    });
}

QCoro::Task<> loadSavedData(AppState &state)
{
    // All six are started before the first is awaited, so they run in order.
    std::vector<QCoro::Task<>> loaders;
    loaders.push_back(getThemeSavedData(state));
    // Must come before the settings loader: with capture stored as true and start-paused as true,
    // the later write leaves capture off.
    loaders.push_back(getCaptureEnabledSavedData(state));
    loaders.push_back(getSettingsSavedData(state));
    loaders.push_back(getFeatureFlagsSavedData(state));
    loaders.push_back(getSidebarCollapsedSavedData(state));
    loaders.push_back(getAppearanceSavedData(state));
    for (QCoro::Task<> &loader : loaders)
        co_await loader;
}

} // namespace tavelo
