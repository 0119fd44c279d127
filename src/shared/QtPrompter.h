#pragma once

#include "core/common/Prompter.h"

class QWidget;

/// Message boxes of Qt, owned by the active window.
class QtPrompter final : public Prompter
{
public:
    void information(const QString& text) override;
    void warning(const QString& text) override;
    Answer askYesNo(const QString& text) override;
    Answer askYesNoCancel(const QString& text) override;
    Answer confirmDelete(const QString& text) override;
};
