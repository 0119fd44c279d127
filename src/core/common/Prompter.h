#pragma once

#include <QString>

/// Every message box and question of the program goes through this, so that tests can answer them.
class Prompter
{
public:
    enum class Answer
    {
        Yes,
        No,
        Cancel
    };

    virtual ~Prompter() = default;
    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual Answer askYesNo(const QString& text) = 0;
    virtual Answer askYesNoCancel(const QString& text) = 0;
    /// A Yes/No question before something is deleted: No is the default, so Enter keeps the record.
    virtual Answer confirmDelete(const QString& text) = 0;
};
