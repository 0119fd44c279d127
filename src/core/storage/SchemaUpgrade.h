#pragma once

#include <QString>

class QSqlDatabase;

/// Brings a database made by an earlier version of Daycairn to the current layout. Each version only adds
/// tables, indexes and triggers; the tables and columns earlier versions read stay as they are.
namespace SchemaUpgrade {
/// Version of the layout this program writes, kept in PRAGMA user_version.
constexpr int CurrentVersion = 6;

/// Runs the steps from version `from` up to CurrentVersion in one transaction of db, and records the new
/// version. False, with the reason in error and the file unchanged, when a step fails (a read-only file).
bool upgrade(QSqlDatabase& db, int from, QString* error);
/// Runs the statements of those steps and records the version inside a transaction the caller holds.
bool applySteps(QSqlDatabase& db, int from, QString* error);
} // namespace SchemaUpgrade
