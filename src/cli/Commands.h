#pragma once

#include <QStringList>

/// The commands of daycairn-cli, each in its own <Name>Command.cpp: arguments after the command name, the
/// exit status as result.
int runCheckCommand(const QStringList& arguments);
int runBackupCommand(const QStringList& arguments);
int runRestoreCommand(const QStringList& arguments);
int runSearchCommand(const QStringList& arguments);
int runExportCommand(const QStringList& arguments);
int runImportCommand(const QStringList& arguments);
int runSyncCommand(const QStringList& arguments);
int runAddCommand(const QStringList& arguments);
