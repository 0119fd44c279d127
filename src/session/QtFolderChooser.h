#pragma once

#include "shared/AppContext.h"

#include <QFileDialog>

/// The folder dialog of the desktop; it offers to create new folders.
class QtFolderChooser final : public FolderChooser
{
public:
    QString chooseFolder(const QString& start) override;
};

/// Chooses a data folder the way the login window's hint says, "select or create": a typed name of a folder that
/// does not exist makes it, and Enter in the name box opens a typed folder in the dialog instead of choosing it.
class FolderDialog final : public QFileDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderDialog)

public:
    FolderDialog(QWidget* parent, const QString& start);

    void accept() override;
};
