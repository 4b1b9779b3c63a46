#pragma once

#include <QString>

#include <optional>

#include "core/preference_store.h"

namespace tavelo {

// The notice the window shows over its pages about saving: nothing, that
// new copies are not being saved (why, and where), or that an unreadable
// data file was moved aside (and where to).
struct StorageNotice {
    enum class Kind { none, notSaving, setAside };
    Kind kind = Kind::none;
    QString text;
    bool closable = false; // a set-aside notice can be closed; a problem shows while it lasts

    bool operator==(const StorageNotice &) const = default;
};

// The problem in words, with its place: "the data folder /x is read-only".
QString describeWriteProblem(const WriteProblem &problem);

// A problem with writing comes first; a set-aside file shows until the
// user closes its notice (`closedSetAside` holds the file last closed).
StorageNotice storageNoticeFor(
    const std::optional<WriteProblem> &problem, const QString &setAsideTo, const QString &closedSetAside);

} // namespace tavelo
