#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DataSet;
class Prompter;
class RichBodyEdit;
class TableRow;

/// Writes the editor's whole document into the body field of a row (QByteArray, stored form of
/// BodyFormat); the caller posts the row. A body the user has not changed since it was loaded is not
/// rewritten: the field is left untouched when the row found already holds the bytes the body was loaded
/// from, and a body that could not be read is written as the very bytes it was loaded from (kept as they
/// are, whatever they hold). True when the field holds the body; an unknown field name raises DataError
/// when the body is written.
bool SaveBodyToField(const RichBodyEdit& editor, TableRow& row, const QString& fieldName);

/// Replaces the editor's document with the body stored in a field of the row found; an empty or null
/// field gives an empty document. False, with the reason in error, when the bytes are not a body: the
/// editor is then left empty and remembers that its body could not be read, so that SaveBodyToField keeps
/// the stored bytes until the user writes in it.
bool LoadBodyFromField(RichBodyEdit& editor, const TableRow& row, const QString& fieldName, QString* error = nullptr);
/// The same from the current row of a data set (list queries); an unknown field name raises DataError.
bool LoadBodyFromField(RichBodyEdit& editor, const DataSet& dataSet, const QString& fieldName,
                       QString* error = nullptr);

/// One body of an editor window: the editor, its field and the caption the user knows it by ("Analysis").
struct BodyField
{
    RichBodyEdit* editor;
    QString field;
    QString caption;
};

/// What an editor window calls to open a record's bodies: loads each body from the row found
/// (LoadBodyFromField) and tells the user through the prompter, in one warning, which bodies could not
/// be read. Saving then needs nothing more than SaveBodyToField for each body. Returns the captions of
/// the bodies that could not be read.
///
///     LoadBodiesFromRow(row, {{m_ui->TaskContent, QStringLiteral("TaskContent"), contentCaption},
///                             {m_ui->TaskAnalysis, QStringLiteral("TaskAnalysis"), analysisCaption}},
///                       m_context.prompter);
QStringList LoadBodiesFromRow(const TableRow& row, const QList<BodyField>& bodies, Prompter& prompter);

/// Tells the user which of the bodies just loaded (by any loader) could not be read; the field names are
/// not used. Nothing is said when every body was read. Returns the captions of the unreadable ones.
QStringList ReportUnreadableBodies(const QList<BodyField>& bodies, Prompter& prompter);
