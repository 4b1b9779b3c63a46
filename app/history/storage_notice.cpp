/*
 * Turns the state of saving into the one notice to show. storageNoticeFor picks between a write
 * problem, a set-aside file and nothing, and uses describeWriteProblem for the reason. Both depend
 * on their arguments alone.
 */
#include "history/storage_notice.h"

namespace tavelo {

// The phrases start in lower case and have no full stop because storageNoticeFor puts them in the
// middle of a sentence.
QString describeWriteProblem(const WriteProblem &problem)
{
    switch (problem.kind) {
    case WriteProblem::Kind::readOnlyFileSystem:
        return QStringLiteral("the file system holding %1 is read-only").arg(problem.path);
    case WriteProblem::Kind::readOnlyFolder:
        return QStringLiteral("the data folder %1 is read-only").arg(problem.path);
    case WriteProblem::Kind::readOnlyFile:
        return QStringLiteral("the file %1 is read-only").arg(problem.path);
    case WriteProblem::Kind::diskFull:
        return QStringLiteral("the disk holding %1 is full").arg(problem.path);
    case WriteProblem::Kind::locked:
        return QStringLiteral("the file %1 is locked by another program").arg(problem.path);
    case WriteProblem::Kind::other:
        break;
    }
    // Path and detail go into one arg call, so a %2 inside the path is not taken for a
    // placeholder.
    return problem.detail.isEmpty()
        ? QStringLiteral("the file %1 cannot be written").arg(problem.path)
        : QStringLiteral("the file %1 cannot be written (%2)").arg(problem.path, problem.detail);
}

StorageNotice storageNoticeFor(
    const std::optional<WriteProblem> &problem, const QString &setAsideTo, const QString &closedSetAside)
{
    if (problem)
        return { StorageNotice::Kind::notSaving,
            QStringLiteral("New copies are not being saved: %1. They stay in the history while Tavelo runs "
                           "and are saved as soon as it can write again.")
                .arg(describeWriteProblem(*problem)),
            false };
    // The paths are compared, so closing the notice for one file does not hide the notice for a
    // file set aside later under another name.
    if (!setAsideTo.isEmpty() && setAsideTo != closedSetAside)
        return { StorageNotice::Kind::setAside,
            QStringLiteral("Tavelo's data file could not be read. It was moved to %1 and a new one was "
                           "started.")
                .arg(setAsideTo),
            true };
    return {};
}

} // namespace tavelo
