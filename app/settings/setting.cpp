/*
 * Registers settings in their table and loads stored values into them. A load notes the write
 * counts, awaits the store and then pairs the answers with its settings by position. The loading
 * functions use the store and the table by reference across a co_await, so both must outlive the
 * returned task.
 */
#include "settings/setting.h"

#include <QCoroFuture>

#include <vector>

namespace tavelo {

AbstractSetting::AbstractSetting(SettingsTable *table, SettingsLoader loader, QString key)
    : m_loader(loader)
    , m_key(std::move(key))
{
    table->m_settings.append(this);
}

QList<AbstractSetting *> SettingsTable::settingsOf(SettingsLoader loader) const
{
    QList<AbstractSetting *> out;
    for (AbstractSetting *setting : m_settings)
        if (setting->loader() == loader && setting->isStored())
            out.append(setting);
    return out;
}

SettingsRead::SettingsRead(const SettingsTable &table)
{
    // Covers the whole table, not just one loader's settings, because a whenLoaded hook may ask
    // about another loader's: startPaused asks about captureEnabled and pausedUntil.
    for (const AbstractSetting *setting : table.settings())
        m_generations.insert(setting, setting->writeGeneration());
}

bool SettingsRead::mayApply(const AbstractSetting &setting) const
{
    return m_generations.value(&setting) == setting.writeGeneration();
}

QCoro::Task<> loadSettings(PreferenceStore &prefs, SettingsTable &table, SettingsLoader loader)
{
    const QList<AbstractSetting *> settings = table.settingsOf(loader);
    QStringList keys;
    for (const AbstractSetting *setting : settings)
        keys.append(setting->key());
    const SettingsRead read(table); // as the read is asked for
    const QList<PrefValue> values = co_await prefs.values(keys);
    for (qsizetype i = 0; i < settings.size(); ++i)
        if (!settings[i]->applyStored(values.value(i), read))
            co_return;
}

QCoro::Task<> loadSettings(PreferenceStore &prefs, SettingsTable &table)
{
    std::vector<QCoro::Task<>> loaders;
    for (SettingsLoader loader : kSettingsLoaders)
        loaders.push_back(loadSettings(prefs, table, loader));
    for (QCoro::Task<> &loader : loaders)
        co_await loader;
    // Reached even when a loader stopped early at a key of another type, since that ends its task
    // normally.
    table.settingsLoaded.write(true);
}

} // namespace tavelo
