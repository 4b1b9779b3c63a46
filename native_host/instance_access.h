#pragma once

#include <QString>
#include <QtGlobal>

#include <sys/types.h>

namespace tavelo {

// Keeping the instance socket to its own user. The socket carries what the
// user copies (`tavelo add`, `tavelo list`), so it lives only in a folder that
// belongs to this user alone, and each end checks who runs the other.

// The folder of the instance socket and lock: a directory (not a link) owned
// by this user with mode 0700. $XDG_RUNTIME_DIR when it is one; else
// "tavelo-<uid>" in the temporary folder ($TMPDIR or /tmp), made for the
// purpose; else "runtime" inside the data folder. A folder that exists but is
// not such a folder (another user made it first) is never used.
struct RuntimeFolder {
    QString path; // empty when there is none
    QString problem; // why there is none, for the user
};
RuntimeFolder privateRuntimeFolder(const QString &dataFolder);

// Whether the process at the other end of a connected local socket runs as
// this user (SO_PEERCRED); `peerUid`, when given, receives its user id.
bool peerIsThisUser(qintptr socketDescriptor, uid_t *peerUid = nullptr);

} // namespace tavelo
