/*
 * Translates requests and replies between their structs and single lines of JSON. The encoder
 * leaves out fields that have their default value and the decoder fills in the same defaults, so
 * the two must be changed together. Requests are held to this protocol number before their other
 * fields are read, whereas reply lines only pass their number on for the caller to compare.
 */
#include "history/instance_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavelo {

namespace {

const QString kProtocol = QStringLiteral("protocol");
const QString kCommand = QStringLiteral("command");
const QString kLimit = QStringLiteral("limit");
const QString kView = QStringLiteral("view");
const QString kQuery = QStringLiteral("query");
const QString kIndex = QStringLiteral("index");
const QString kText = QStringLiteral("text");
const QString kRecord = QStringLiteral("record");
const QString kOk = QStringLiteral("ok");
const QString kMessage = QStringLiteral("message");
const QString kCode = QStringLiteral("code");

// Compact JSON has no raw line breaks, and those inside strings are escaped, so the added newline
// is the only one and marks the end of the message.
QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Valid JSON that is not an object, such as "[1]", is refused like a syntax error.
std::optional<QJsonObject> objectOf(const QByteArray &text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QByteArray encodeRequest(const InstanceRequest &request)
{
    QJsonObject object { { kProtocol, kInstanceProtocol }, { kCommand, request.command } };
    // Negative means not given, and decodeRequest turns a missing number back into -1; 0 is a real
    // value and is sent.
    if (request.limit >= 0)
        object.insert(kLimit, qint64(request.limit));
    if (request.view != SortBy::all)
        object.insert(kView, viewName(request.view));
    if (!request.query.isEmpty())
        object.insert(kQuery, request.query);
    if (request.index >= 0)
        object.insert(kIndex, qint64(request.index));
    // Tests for null, not empty: a text given as "" is still sent.
    if (!request.text.isNull())
        object.insert(kText, request.text);
    return line(object);
}

DecodedRequest decodeRequest(const QByteArray &text)
{
    DecodedRequest decoded;
    const std::optional<QJsonObject> object = objectOf(text);
    if (!object) {
        decoded.error = QStringLiteral("the request is not a JSON object");
        return decoded;
    }
    // Missing or not an integer gives 0. The number is stored before the check so that the caller
    // can tell a mismatch from a malformed request.
    decoded.protocol = object->value(kProtocol).toInt(0);
    if (decoded.protocol != kInstanceProtocol) {
        decoded.error = protocolMismatchMessage(kInstanceProtocol, decoded.protocol);
        return decoded;
    }
    InstanceRequest request;
    request.command = object->value(kCommand).toString();
    request.limit = qsizetype(object->value(kLimit).toInteger(-1));
    request.index = qsizetype(object->value(kIndex).toInteger(-1));
    request.query = object->value(kQuery).toString();
    request.text = object->value(kText).toString();
    // A missing view means "all", while a name that viewNamed does not know fails the request
    // below.
    const std::optional<SortBy> view = viewNamed(object->value(kView).toString(QStringLiteral("all")));
    if (request.command.isEmpty() || !view) {
        decoded.error = QStringLiteral("the request names no command or an unknown view");
        return decoded;
    }
    request.view = *view;
    // Set only after all checks have passed: a caller tells success by `request` being present,
    // and otherwise reads `error`.
    decoded.request = request;
    return decoded;
}

// The record travels as a string that itself holds JSON, so the receiver has to parse it a second
// time.
QByteArray encodeEntry(qsizetype index, const ClipboardItem &item)
{
    return line(
        QJsonObject { { kProtocol, kInstanceProtocol }, { kIndex, qint64(index) }, { kRecord, item.toJsonString() } });
}

QByteArray encodeStatus(bool ok, const QString &message, const QString &code)
{
    QJsonObject object { { kProtocol, kInstanceProtocol }, { kOk, ok }, { kMessage, message } };
    // Successful replies made without a code carry no such field; the decoder then yields an empty
    // string.
    if (!code.isEmpty())
        object.insert(kCode, code);
    return line(object);
}

ReplyLine decodeReplyLine(const QByteArray &text)
{
    ReplyLine reply;
    const std::optional<QJsonObject> object = objectOf(text);
    if (!object)
        return reply;
    reply.protocol = object->value(kProtocol).toInt(0);
    // The field present decides the kind. A line with neither field, or one that is no JSON
    // object, leaves `reply.kind` at its default.
    if (object->contains(kRecord)) {
        reply.kind = ReplyLine::Kind::Entry;
        reply.index = qsizetype(object->value(kIndex).toInteger(-1));
        reply.record = object->value(kRecord).toString();
    } else if (object->contains(kOk)) {
        reply.kind = ReplyLine::Kind::Status;
        reply.ok = object->value(kOk).toBool();
        reply.message = object->value(kMessage).toString();
        reply.code = object->value(kCode).toString();
    }
    return reply;
}

QString protocolMismatchMessage(int running, int command)
{
    return QStringLiteral("the running Tavelo speaks command protocol %1 and this tavelo command %2; "
                          "quit Tavelo and start the version you mean to use")
        .arg(running)
        .arg(command);
}

} // namespace tavelo
