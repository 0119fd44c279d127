#include "widgets/richedit/RichBodyField.h"

#include "shared/BodyFormat.h"
#include "shared/Prompter.h"
#include "storage/FDataModule.h"
#include "widgets/richedit/RichBodyEdit.h"

namespace {
bool loadBytes(RichBodyEdit& editor, const QByteArray& bytes, QString* error)
{
    editor.clearBody();
    QString reason;
    const bool loaded = BodyFormat::fromBytes(*editor.document(), bytes, &reason);
    editor.document()->setModified(false);
    editor.moveCursor(QTextCursor::Start);
    editor.setLoadedBody(bytes, loaded, reason);
    if (error)
        *error = reason;
    return loaded;
}
} // namespace

bool SaveBodyToField(const RichBodyEdit& editor, TableRow& row, const QString& fieldName)
{
    if (editor.unchangedSinceLoad() && !row.isEmpty() && row.fieldBytes(fieldName) == editor.loadedBytes())
        return true;
    // A body that could not be read goes to another row (a changed occurrence of a series) as the bytes it was.
    if (editor.holdsUnreadableBody()) {
        row.setField(fieldName, editor.loadedBytes());
        return true;
    }
    const QByteArray bytes = BodyFormat::toBytes(*editor.document());
    row.setField(fieldName, bytes);
    return !bytes.isEmpty();
}

bool LoadBodyFromField(RichBodyEdit& editor, const TableRow& row, const QString& fieldName, QString* error)
{
    return loadBytes(editor, row.fieldBytes(fieldName), error);
}

bool LoadBodyFromField(RichBodyEdit& editor, const DataSet& dataSet, const QString& fieldName, QString* error)
{
    return loadBytes(editor, dataSet.fieldBytes(fieldName), error);
}

QStringList LoadBodiesFromRow(const TableRow& row, const QList<BodyField>& bodies, Prompter& prompter)
{
    for (const BodyField& body : bodies)
        LoadBodyFromField(*body.editor, row, body.field);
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
