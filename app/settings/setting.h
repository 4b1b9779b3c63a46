#pragma once

// The settings mechanism: a setting is a cell declared together with its
// stored key, its default, the check its stored values pass and the loader
// that reads it; a settings table lists its settings in declaration order.
//
//   Setting<T, Stored>   a Cell<T> with its declaration (SettingDeclaration); the
//                        store holds it as Stored (bool, qint64, double, ...)
//   save(prefs, value)   sets the cell and writes the key
//   loadSettings(...)    reads the stored values into the cells
//
// Writing the cell alone (Cell::write) changes the value for this run only.
// A read never overwrites a value written after the read was asked for: the
// store answers later than the user acts (a toggle, the cap), and the cell
// then holds the newer value, which its own write stores.

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "core/cell.h"
#include "core/preference_store.h"

namespace tavelo {

// The loaders, in the order they run. Each reads the keys of its settings in
// one step and writes the values present into their cells in declaration
// order; a key holding another type stops that loader there, and no other.
enum class SettingsLoader { Theme, Capture, General, FeatureFlags, Sidebar, Appearance };

inline constexpr SettingsLoader kSettingsLoaders[] = {
    SettingsLoader::Theme,
    SettingsLoader::Capture,
    SettingsLoader::General,
    SettingsLoader::FeatureFlags,
    SettingsLoader::Sidebar,
    SettingsLoader::Appearance,
};

class SettingsTable;
class SettingsRead;

// What a table knows of each of its settings, whatever the setting's type.
class AbstractSetting {
public:
    AbstractSetting(const AbstractSetting &) = delete;
    AbstractSetting &operator=(const AbstractSetting &) = delete;

    // The stored key, letter for letter; empty for a setting that is not stored.
    const QString &key() const { return m_key; }
    bool isStored() const { return !m_key.isEmpty(); }
    SettingsLoader loader() const { return m_loader; }

    // How many times the cell was written other than by a load (a save, a
    // write for this run): a read asked for before such a write is stale.
    quint64 writeGeneration() const { return m_writeGeneration; }

    // Applies a value that `read` gave (an absent key or a refused value
    // changes nothing, nor does any value once the cell was written after the
    // read was asked for). False when the key holds another type.
    virtual bool applyStored(const PrefValue &value, const SettingsRead &read) = 0;

protected:
    // Adds the setting to the table, after the ones declared before it.
    AbstractSetting(SettingsTable *table, SettingsLoader loader, QString key);
    ~AbstractSetting() = default;

    // Counts a write of the cell, unless a load is applying its value.
    void noteWrite()
    {
        if (!m_applyingStored)
            ++m_writeGeneration;
    }
    bool m_applyingStored = false;

private:
    SettingsLoader m_loader;
    QString m_key;
    quint64 m_writeGeneration = 0;
};

// The settings declared in a table, in declaration order.
class SettingsTable {
public:
    SettingsTable() = default;
    SettingsTable(const SettingsTable &) = delete;
    SettingsTable &operator=(const SettingsTable &) = delete;

    const QList<AbstractSetting *> &settings() const { return m_settings; }
    // The stored settings one loader reads, in declaration order.
    QList<AbstractSetting *> settingsOf(SettingsLoader loader) const;

    // True once every loader has read the store (loadSettings); what waits
    // for the saved settings watches it.
    Cell<bool> settingsLoaded { false };

private:
    friend class AbstractSetting;
    QList<AbstractSetting *> m_settings;
};

// One read of stored settings, taken when the read is asked for: each
// setting's write generation at that moment. A setting written since keeps
// its newer value when the answer comes.
class SettingsRead {
public:
    explicit SettingsRead(const SettingsTable &table);

    // Whether the setting is as it was when the read was asked for, so the
    // read may set it.
    bool mayApply(const AbstractSetting &setting) const;

private:
    QHash<const AbstractSetting *, quint64> m_generations;
};

// A setting's declaration. The cell holds T and the store holds Stored; the
// two convert with static_cast (int and qint64, an enumeration and its index).
template <typename T, typename Stored = T> struct SettingDeclaration {
    SettingsLoader loader = SettingsLoader::General;
    QString key = {}; // empty: not stored
    T defaultValue {};
    // Clamps a value read or saved, or refuses it (no value); none: every value is taken.
    std::function<std::optional<Stored>(Stored)> check = {};
    // Runs after a stored value has been loaded into the cell, with that
    // value and the read that gave it (whose mayApply guards what it sets).
    std::function<void(const T &, const SettingsRead &)> whenLoaded = {};
};

// Checks: keep a number within [low, high]; take only an index below `count`.
template <typename V> std::function<std::optional<V>(V)> clampedTo(V low, V high)
{
    return [low, high](V value) { return std::optional<V>(std::clamp(value, low, high)); };
}

inline std::function<std::optional<qint64>(qint64)> indexBelow(qint64 count)
{
    return [count](qint64 index) { return index >= 0 && index < count ? std::optional<qint64>(index) : std::nullopt; };
}

template <typename T, typename Stored = T> class Setting final : public Cell<T>, public AbstractSetting {
public:
    using Declaration = SettingDeclaration<T, Stored>;

    Setting(SettingsTable *table, Declaration declaration)
        : Cell<T>(declaration.defaultValue)
        , AbstractSetting(table, declaration.loader, std::move(declaration.key))
        , m_default(std::move(declaration.defaultValue))
        , m_check(std::move(declaration.check))
        , m_whenLoaded(std::move(declaration.whenLoaded))
        , m_writes(this->listen([this](const T &) { noteWrite(); }))
    {
    }

    const T &defaultValue() const { return m_default; }

    // Sets the cell and writes the key (clamped as a load would); the future
    // holds the write's outcome. A value the check refuses changes nothing
    // and the future holds false; a setting that is not stored only sets
    // its cell.
    QFuture<bool> save(PreferenceStore &prefs, const T &value)
    {
        const std::optional<Stored> checked = check(static_cast<Stored>(value));
        if (!checked)
            return QtFuture::makeReadyFuture(false);
        this->write(static_cast<T>(*checked));
        if (!isStored())
            return QtFuture::makeReadyFuture(true);
        return prefs.setValue(key(), *checked);
    }

    bool applyStored(const PrefValue &value, const SettingsRead &read) override
    {
        const PrefRead<Stored> stored = prefAs<Stored>(value);
        if (stored.wrongType())
            return false;
        if (!stored.present() || !read.mayApply(*this))
            return true;
        if (const std::optional<Stored> checked = check(stored.value)) {
            m_applyingStored = true;
            this->write(static_cast<T>(*checked));
            m_applyingStored = false;
            if (m_whenLoaded)
                m_whenLoaded(this->read(), read);
        }
        return true;
    }

private:
    std::optional<Stored> check(Stored value) const
    {
        return m_check ? m_check(std::move(value)) : std::optional<Stored>(std::move(value));
    }

    T m_default;
    std::function<std::optional<Stored>(Stored)> m_check;
    std::function<void(const T &, const SettingsRead &)> m_whenLoaded;
    Subscription m_writes; // counts the cell's writes
};

// Runs one loader: reads the keys of its stored settings in one step and
// applies the values in declaration order, stopping at a key of another type.
// A setting written after the read was asked for keeps its value. Loaders
// never write the store.
QCoro::Task<> loadSettings(PreferenceStore &prefs, SettingsTable &table, SettingsLoader loader);

// Runs every loader, in the order of kSettingsLoaders. All are started (their
// reads asked for) before the first is awaited, and the store answers in the
// order asked, so they finish in that order; a read asked for after this call
// (the stored history, say) is answered after all of them.
QCoro::Task<> loadSettings(PreferenceStore &prefs, SettingsTable &table);

} // namespace tavelo
