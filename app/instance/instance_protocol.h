#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "instance/command_line.h"
#include "instance/command_output.h"
#include "models/clipboard_item.h"

namespace tavelo {

// The language of the instance socket: one JSON object per line. A client
// sends one request line; the running program answers with entry lines (the
// records a list or search found) and one closing status line. Every line
// carries the protocol version, so either side can tell the other speaks
// another one and say so.
inline constexpr int kInstanceProtocol = 1;

// A request, ending in a line feed.
QByteArray encodeRequest(const InstanceRequest &request);

struct DecodedRequest {
    std::optional<InstanceRequest> request; // none: see `error`
    int protocol = 0; // the version the sender speaks (0: none given)
    QString error;
};
// The line's buffer becomes the request's text (no copy of a long text).
DecodedRequest decodeRequest(QByteArray line);

// One line of a reply, ending in a line feed: an entry (its position in the
// history and its record in the stored JSON form) or the closing status.
QByteArray encodeEntry(qsizetype index, const ClipboardItem &item);
QByteArray encodeEntries(const ListedEntries &entries); // one line each
QByteArray encodeStatus(bool ok, const QString &message, const QString &code = {});

struct ReplyLine {
    enum class Kind { Entry, Status, Invalid };
    Kind kind = Kind::Invalid;
    int protocol = 0;
    qsizetype index = -1;
    QString record; // the stored JSON form, as the program stored it
    bool ok = false;
    QString message;
    QString code; // on failure: an upper-case code such as "NO_SUCH_ENTRY"
};
ReplyLine decodeReplyLine(const QByteArray &line);

// What either side says when the running program and the command speak
// different versions.
QString protocolMismatchMessage(int running, int command);

} // namespace tavelo
