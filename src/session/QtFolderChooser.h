#pragma once

#include "shared/AppContext.h"

/// The folder dialog of the desktop; it offers to create new folders.
class QtFolderChooser final : public FolderChooser
{
public:
    QString chooseFolder(const QString& start) override;
};
