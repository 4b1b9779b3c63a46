/*
 * Converts requests and replies to and from single-line JSON. encodeRequest and decodeRequest are
 * a pair: members left out by the first get defaults from the second. Replies are built from
 * encodeEntries and encodeStatus, and decodeReplyLine sorts a line into one of the two by the
 * members it has. RapidJSON handles the lines that may carry long texts, and QJsonDocument writes
 * the short status. The decoders report the version they read even when they reject the rest, so
 * the caller can tell a version mismatch from a malformed line.
 */
#include "instance/instance_protocol.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace tavelo {

namespace {

const QString kProtocol = QStringLiteral("protocol");
const QString kCommand = QStringLiteral("command");
const QString kView = QStringLiteral("view");
const QString kQuery = QStringLiteral("query");
const QString kOk = QStringLiteral("ok");
const QString kMessage = QStringLiteral("message");
const QString kCode = QStringLiteral("code");

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Compact output escapes line feeds inside strings, so the one added here is the only raw one and
// marks the end of the message.
QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray bytesOf(const rapidjson::StringBuffer &buffer)
{
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

// The explicit length keeps a zero byte within the text from ending it early.
void writeUtf8(JsonWriter &w, const QByteArray &utf8)
{
    w.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

void writeString(JsonWriter &w, const QString &key, const QString &value)
{
    w.Key(key.toLatin1().constData());
    writeUtf8(w, value.toUtf8());
}

// A member as QJsonValue::toString(fallback) reads it.
QString stringOf(const rapidjson::Value &object, const char *name, const QString &fallback = {})
{
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString())
        return fallback;
    return QString::fromUtf8(it->value.GetString(), qsizetype(it->value.GetStringLength()));
}

// A member as QJsonValue::toInteger(fallback) reads it: a whole number
// (also one written as a double) within the range, else the fallback.
qint64 integerOf(const rapidjson::Value &object, const char *name, qint64 fallback,
    qint64 lowest = std::numeric_limits<qint64>::min(), qint64 highest = std::numeric_limits<qint64>::max())
{
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd())
        return fallback;
    const rapidjson::Value &v = it->value;
    std::optional<qint64> n;
    if (v.IsInt64())
        n = v.GetInt64();
    else if (v.IsDouble() && std::trunc(v.GetDouble()) == v.GetDouble() && std::abs(v.GetDouble()) < 9.2e18)
        n = qint64(v.GetDouble());
    return n && *n >= lowest && *n <= highest ? *n : fallback;
}

} // namespace

QByteArray encodeRequest(const InstanceRequest &request)
{
    // Written as QJsonDocument writes an object (members in key order), but
    // straight from the text's UTF-8.
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    writeString(w, kCommand, request.command);
    // A negative index means none and is left out; the decoder turns the missing member back into
    // -1.
    if (request.index >= 0) {
        w.Key("index");
        w.Int64(request.index);
    }
    // 0 is written, since a limit of no entries differs from no limit.
    if (request.limit >= 0) {
        w.Key("limit");
        w.Int64(request.limit);
    }
    w.Key("protocol");
    w.Int(kInstanceProtocol);
    if (!request.query.isEmpty())
        writeString(w, kQuery, request.query);
    if (request.seconds >= 0) {
        w.Key("seconds");
        w.Int64(request.seconds);
    }
    // Tests for null, not empty: an empty text that was given is sent as "", while a command
    // without a text has no such member.
    if (!request.text.isNull()) {
        w.Key("text");
        writeUtf8(w, request.text);
    }
    if (request.view != SortBy::all)
        writeString(w, kView, viewName(request.view));
    w.EndObject();
    return bytesOf(buffer) + '\n';
}

// `line` is this function's own value, and data() detaches it from any shared copy, so parsing in
// place does not alter the caller's bytes.
DecodedRequest decodeRequest(QByteArray line)
{
    DecodedRequest decoded;
    // Parsed in place, the text unescaped within the line's own buffer, which
    // then becomes the text: a request of tens of megabytes is never copied.
    // Like QJsonDocument, the parser refuses bytes that are not UTF-8.
    rapidjson::Document document;
    // The in-place parser stops at a zero byte, so one inside the line would hide whatever follows
    // it; the check has to come before parsing.
    if (line.contains('\0') || document.ParseInsitu<rapidjson::kParseValidateEncodingFlag>(line.data()).HasParseError()
        || !document.IsObject()) {
        decoded.error = QStringLiteral("the request is not a JSON object");
        return decoded;
    }
    // Stored before any further check, because the caller uses it to choose the error code.
    decoded.protocol
        = int(integerOf(document, "protocol", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // A missing version reads as 0 and is refused here as well, before members whose meaning may
    // depend on the version are read.
    if (decoded.protocol != kInstanceProtocol) {
        decoded.error = protocolMismatchMessage(kInstanceProtocol, decoded.protocol);
        return decoded;
    }
    InstanceRequest request;
    request.command = stringOf(document, "command");
    request.limit = qsizetype(integerOf(document, "limit", -1));
    request.index = qsizetype(integerOf(document, "index", -1));
    // Anything below 1 or above kLongestPause becomes -1, the same as no duration.
    request.seconds = integerOf(document, "seconds", -1, 1, kLongestPause);
    request.query = stringOf(document, "query");
    // A missing view means all, but an unknown name rejects the whole request rather than falling
    // back to all.
    const std::optional<SortBy> view = viewNamed(stringOf(document, "view", QStringLiteral("all")));
    if (request.command.isEmpty() || !view) {
        decoded.error = QStringLiteral("the request names no command or an unknown view");
        return decoded;
    }
    request.view = *view;
    // Last, as it moves the text to the front of the buffer the document reads.
    if (const auto it = document.FindMember("text"); it != document.MemberEnd() && it->value.IsString()) {
        const qsizetype size = qsizetype(it->value.GetStringLength());
        // The text lies further along in the same buffer, so the ranges can overlap, which memmove
        // allows. Strings read from the document earlier are already copies; reading it after this
        // point would see overwritten bytes.
        std::memmove(line.data(), it->value.GetString(), size_t(size));
        line.truncate(size);
        // Gives back the room that the rest of the line and its escapes took up, which the text
        // would otherwise hold for as long as it lives.
        line.squeeze();
        request.text = std::move(line);
    }
    decoded.request = request;
    return decoded;
}

QByteArray encodeEntries(const ListedEntries &entries)
{
    // One entry a line: {"index":N,"protocol":P,"record":"<the stored JSON form>"}.
    rapidjson::StringBuffer buffer;
    for (const ListedEntry &entry : entries) {
        // A writer produces one root value, so each entry gets a new one; they all append to the
        // same buffer.
        JsonWriter w(buffer);
        w.StartObject();
        w.Key("index");
        w.Int64(entry.index);
        w.Key("protocol");
        w.Int(kInstanceProtocol);
        w.Key("record");
        // The record goes in as a string, not a nested object: its quotes are escaped, and the
        // reader gets back the stored form unchanged.
        writeUtf8(w, entry.item.toJsonUtf8());
        w.EndObject();
        buffer.Put('\n');
    }
    // No entries give no bytes, so a reply without matches consists of the status line alone.
    return bytesOf(buffer);
}

QByteArray encodeEntry(qsizetype index, const ClipboardItem &item)
{
    return encodeEntries({ { index, item } });
}

QByteArray encodeStatus(bool ok, const QString &message, const QString &code)
{
    QJsonObject object { { kProtocol, kInstanceProtocol }, { kOk, ok }, { kMessage, message } };
    // The code is present only when given; the message is written even when empty.
    if (!code.isEmpty())
        object.insert(kCode, code);
    return line(object);
}

// The kind stays Invalid for a line that does not parse or has neither "record" nor "ok"; in the
// latter case the protocol is still filled in. Parsing is not in place here, as the caller's bytes
// are const.
ReplyLine decodeReplyLine(const QByteArray &text)
{
    // RapidJSON: an entry line holds a whole record, possibly of tens of
    // megabytes.
    ReplyLine reply;
    rapidjson::Document document;
    if (text.contains('\0')
        || document.Parse<rapidjson::kParseValidateEncodingFlag>(text.constData(), size_t(text.size())).HasParseError()
        || !document.IsObject())
        return reply;
    reply.protocol
        = int(integerOf(document, "protocol", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (document.HasMember("record")) {
        reply.kind = ReplyLine::Kind::Entry;
        reply.index = qsizetype(integerOf(document, "index", -1));
        reply.record = stringOf(document, "record");
    } else if (document.HasMember("ok")) {
        reply.kind = ReplyLine::Kind::Status;
        const rapidjson::Value &ok = document["ok"];
        // An "ok" that is not a boolean counts as failure, and the type test must come first
        // because GetBool requires a boolean.
        reply.ok = ok.IsBool() && ok.GetBool();
        reply.message = stringOf(document, "message");
        reply.code = stringOf(document, "code");
    }
    return reply;
}

// The order of the arguments matters: decodeRequest passes its own version as `running` and the
// sender's as `command`.
QString protocolMismatchMessage(int running, int command)
{
    return QStringLiteral("the running Tavelo speaks command protocol %1 and this tavelo command %2; "
                          "quit Tavelo and start the version you mean to use")
        .arg(running)
        .arg(command);
}

} // namespace tavelo
