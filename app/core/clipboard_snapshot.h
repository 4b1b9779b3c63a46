#pragma once

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tavelo {

// One clip as read from the system clipboard, whole: the formats its owner
// offered and the data chosen from them. Readers build it in full before
// anyone sees it, so everything in it belongs to the same clip.
struct ClipboardSnapshot {
    // The MIME formats on offer; X11 text targets (UTF8_STRING, STRING, TEXT)
    // are listed as "text/plain", as Qt names them.
    QStringList formats;
    // The plain text, when a text is offered (possibly empty).
    std::optional<QString> text;
    // Only when no text is offered: the image as PNG bytes ("image/png"
    // exactly as offered, else the offered image encoded as PNG).
    std::optional<QByteArray> png;
    // The values of the offered marker formats (kClipboardMarkerFormats).
    QHash<QString, QByteArray> markers;
    // Why the clip could not be read (the owner did not answer in time, sent
    // more than the limit, ...), in words for the log; empty when it was read.
    QString unreadable;
    // The kind of that trouble, for what the user is told.
    enum class ReadProblem {
        Other,
        NoAnswer, // the owner sent nothing within kClipboardAnswerTimeout
        TooSlow, // the owner took longer than kClipboardClipTimeout for the whole clip
        TooLarge, // the data is over the reader's size limit
    };
    ReadProblem readProblem = ReadProblem::Other;
    // The program that offered the clip, when the reader could tell cheaply
    // ("firefox"); empty otherwise. Looked up only for what the user may be
    // told about (a clip that could not be read, an image).
    QString ownerProgram;
    // Every name the owner answers to, where the reader can tell who owns
    // the clipboard (X11): its process's names, its window's class, its
    // Flatpak id, and for a copying tool (xclip) the programs that ran it.
    // What the ignored programs are matched against.
    QStringList ownerNames;

    // The text and image a reader left unread on purpose: none while capture
    // was paused (formats and markers too), none of a clip whose formats
    // already mark it concealed (formats and markers are there), or none of a
    // clip from an ignored program (ownerNames are there).
    enum class Withheld { Nothing, WhilePaused, Concealed, IgnoredProgram };
    Withheld withheld = Withheld::Nothing;

    bool readable() const { return unreadable.isEmpty(); }
};

// How long a reader waits for an owner's next answer, and for a whole clip.
inline constexpr std::chrono::milliseconds kClipboardAnswerTimeout { 3000 };
inline constexpr std::chrono::milliseconds kClipboardClipTimeout { 30000 };

// Formats whose short values a reader includes in a snapshot, because the
// concealed check needs them: password managers set this one to "secret".
inline const QStringList kClipboardMarkerFormats { QStringLiteral("x-kde-passwordManagerHint") };

// Whether a clip's formats (and marker values) ask clipboard histories not
// to record it: the concealed or transient type offered, or the password
// managers' hint set to "secret".
inline bool isConcealedByFormats(const QStringList &formats, const QHash<QString, QByteArray> &markers)
{
    static const QString concealed = QStringLiteral("org.nspasteboard.ConcealedType");
    static const QString transient = QStringLiteral("org.nspasteboard.TransientType");
    static const QString passwordHint = QStringLiteral("x-kde-passwordManagerHint");
    if (formats.contains(concealed) || formats.contains(transient))
        return true;
    return formats.contains(passwordHint) && markers.value(passwordHint) == QByteArrayLiteral("secret");
}

} // namespace tavelo

Q_DECLARE_METATYPE(tavelo::ClipboardSnapshot)
