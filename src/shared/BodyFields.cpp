/*
 * Moves rich-text bodies between editors and database fields, avoiding a rewrite of a body that
 * was not changed.
 */
#include "shared/BodyFields.h"

#include "core/common/BodyFormat.h"
#include "core/storage/FDataModule.h"
#include "widgets/richedit/RichBodyEdit.h"

bool SaveBodyToField(const RichBodyEdit& editor, TableRow& row, const QString& fieldName)
{
    // The bytes are compared as well, because an unchanged editor may be saved to a different row
    // that still lacks this body.
    if (editor.unchangedSinceLoad() && !row.isEmpty() && row.fieldBytes(fieldName) == editor.loadedBytes())
        return true;
    // A body that could not be read goes to another row (a changed occurrence of a series) as the bytes it was.
    if (editor.holdsUnreadableBody()) {
        row.setField(fieldName, editor.loadedBytes());
        return true;
    }
    const QByteArray bytes = BodyFormat::toBytes(*editor.document());
    row.setField(fieldName, bytes);
    // The field is written even when the bytes are empty; the result is then false.
    return !bytes.isEmpty();
}

bool LoadBodyFromField(RichBodyEdit& editor, const TableRow& row, const QString& fieldName, QString* error)
{
    return LoadBody(editor, row.fieldBytes(fieldName), error);
}

bool LoadBodyFromField(RichBodyEdit& editor, const DataSet& dataSet, const QString& fieldName, QString* error)
{
    return LoadBody(editor, dataSet.fieldBytes(fieldName), error);
}

QStringList LoadBodiesFromRow(const TableRow& row, const QList<BodyField>& bodies, Prompter& prompter)
{
    // Results are ignored here so that one unreadable body does not stop the others from loading.
    for (const BodyField& body : bodies)
        LoadBodyFromField(*body.editor, row, body.field);
    return ReportUnreadableBodies(bodies, prompter);
}
