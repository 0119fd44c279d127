#pragma once

#include <QString>

class DataSet;
class RichBodyEdit;
class TableRow;

/// Writes the editor's whole document into the body field of a row (QByteArray, stored form of
/// BodyFormat). True when the document was written; the caller posts the row. An unknown field name
/// raises DataError.
bool SaveBodyToField(const RichBodyEdit& editor, TableRow& row, const QString& fieldName);

/// Replaces the editor's document with the body stored in a field of the row found; an empty or null
/// field gives an empty document. False, with the reason in error, when the bytes are not a body: the
/// editor is then left empty.
bool LoadBodyFromField(RichBodyEdit& editor, const TableRow& row, const QString& fieldName, QString* error = nullptr);
/// The same from the current row of a data set (list queries); an unknown field name raises DataError.
bool LoadBodyFromField(RichBodyEdit& editor, const DataSet& dataSet, const QString& fieldName,
                       QString* error = nullptr);
