#include "session/QtFolderChooser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLineEdit>

QString QtFolderChooser::chooseFolder(const QString& start)
{
    FolderDialog dialog(QApplication::activeWindow(), start);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

FolderDialog::FolderDialog(QWidget* parent, const QString& start) : QFileDialog(parent, QString(), start)
{
    setFileMode(QFileDialog::Directory);
    // The desktop's own dialogs differ in what a typed name does; this one behaves alike everywhere.
    setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

void FolderDialog::accept()
{
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? QDir::fromNativeSeparators(edit->text().trimmed()) : QString();
    if (!typed.isEmpty()) {
        // A row highlighted while typing would be taken over the name typed.
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
            if (view->selectionModel())
                view->selectionModel()->clearSelection();
        }
        const QString path = QDir::cleanPath(directory().absoluteFilePath(typed));
        if (focusWidget() == edit && QFileInfo(path).isDir()) {
            setDirectory(path);
            edit->clear();
            return;
        }
        // A folder that cannot be made is told by the dialog itself, as one that is not found.
        if (!QFileInfo::exists(path))
            QDir().mkpath(path);
    }
    QFileDialog::accept();
}
