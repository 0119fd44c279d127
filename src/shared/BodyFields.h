#pragma once

#include "widgets/richedit/RichBodyField.h"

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

/// Replaces the editor's document with the body stored in a field of the row found (LoadBody).
bool LoadBodyFromField(RichBodyEdit& editor, const TableRow& row, const QString& fieldName, QString* error = nullptr);
/// The same from the current row of a data set (list queries); an unknown field name raises DataError.
bool LoadBodyFromField(RichBodyEdit& editor, const DataSet& dataSet, const QString& fieldName,
                       QString* error = nullptr);

/// Loads each body from its field of the row found and tells the user, in one warning, which bodies could
/// not be read. Returns the captions of those.
QStringList LoadBodiesFromRow(const TableRow& row, const QList<BodyField>& bodies, Prompter& prompter);
