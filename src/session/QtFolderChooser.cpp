#include "session/QtFolderChooser.h"

#include <QApplication>
#include <QFileDialog>

QString QtFolderChooser::chooseFolder(const QString& start)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString(), start, QFileDialog::ShowDirsOnly);
}
