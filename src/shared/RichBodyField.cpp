/*
 * Moves rich text between an editor and a database field, with BodyFormat converting between
 * document and bytes. Both loading overloads only fetch the bytes and share loadBytes().
 */
#include "shared/RichBodyField.h"

#include "shared/BodyFormat.h"
#include "storage/FDataModule.h"
#include "widgets/richedit/RichBodyEdit.h"

namespace {
bool loadBytes(RichBodyEdit& editor, const QByteArray& bytes, QString* error)
{
    editor.clearBody();
    const bool loaded = BodyFormat::fromBytes(*editor.document(), bytes, error);
    // Filling the document marks it modified; the flag is reset last so that a fresh load does not
    // look like an edit.
    editor.document()->setModified(false);
    editor.moveCursor(QTextCursor::Start);
    return loaded;
}
} // namespace

bool SaveBodyToField(const RichBodyEdit& editor, TableRow& row, const QString& fieldName)
{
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
