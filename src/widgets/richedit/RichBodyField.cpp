/*
 * Moves bodies between their stored bytes and the editors that show them. Loading leaves the bytes
 * and the outcome of reading them in the editor, and both saving and the warning about unreadable
 * bodies work from that record, so an untouched body is returned byte for byte.
 */
#include "widgets/richedit/RichBodyField.h"

#include "core/common/BodyFormat.h"
#include "core/common/Prompter.h"
#include "widgets/richedit/RichBodyEdit.h"

bool LoadBody(RichBodyEdit& editor, const QByteArray& bytes, QString* error)
{
    editor.clearBody();
    QString reason;
    const bool loaded = BodyFormat::fromBytes(*editor.document(), bytes, &reason);
    editor.document()->setModified(false);
    editor.moveCursor(QTextCursor::Start);
    // Recorded last, because the editor counts changes from this call; filling the document must
    // not pass for an edit by the user.
    editor.setLoadedBody(bytes, loaded, reason);
    if (error)
        *error = reason;
    return loaded;
}

std::optional<QByteArray> BodyBytes(const RichBodyEdit& editor)
{
    if (editor.unchangedSinceLoad() || editor.holdsUnreadableBody())
        return editor.loadedBytes();
    // An empty result here means failure, while empty loaded bytes returned above are a valid
    // empty body.
    QByteArray bytes = BodyFormat::toBytes(*editor.document());
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

QStringList LoadBodies(const QList<BodyField>& bodies, const QList<QByteArray>& bytes, Prompter& prompter)
{
    // With fewer byte arrays than bodies, value(i) gives empty bytes, so the remaining editors are
    // emptied.
    for (qsizetype i = 0; i < bodies.size(); ++i)
        LoadBody(*bodies[i].editor, bytes.value(i));
    return ReportUnreadableBodies(bodies, prompter);
}

QStringList ReportUnreadableBodies(const QList<BodyField>& bodies, Prompter& prompter)
{
    QStringList captions;
    QStringList lines;
    for (const BodyField& body : bodies) {
        if (!body.editor->holdsUnreadableBody())
            continue;
        captions.append(body.caption);
        lines.append(QStringLiteral("\"%1\": %2.").arg(body.caption, body.editor->loadError()));
    }
    if (!lines.isEmpty())
        prompter.warning(QStringLiteral("This text could not be read and is kept as stored unless you write a new "
                                        "one in its place:\n") +
                         lines.join(QLatin1Char('\n')));
    return captions;
}
