#pragma once

#include "core/common/Clock.h"
#include "core/common/Prompter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

/// Prompter double: records every text and gives the answers queued by the test (Yes when none is queued).
class RecordingPrompter final : public Prompter
{
public:
    void information(const QString& text) override { messages.append(text); }
    void warning(const QString& text) override { messages.append(text); }
    Answer askYesNo(const QString& text) override { return answer(text); }
    Answer askYesNoCancel(const QString& text) override { return answer(text); }
    Answer confirmDelete(const QString& text) override
    {
        deleteQuestions.append(text);
        return answer(text);
    }

    void setNextAnswer(Answer a) { answers.append(a); }

    QStringList messages;
    QStringList deleteQuestions; // the questions asked with No as the default
    QList<Answer> answers;

private:
    Answer answer(const QString& text)
    {
        messages.append(text);
        return answers.isEmpty() ? Answer::Yes : answers.takeFirst();
    }
};

/// A clock that shows the time the test sets.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime when) : current(std::move(when)) {}
    QDateTime now() const override { return current; }
    QDateTime current;
};

/// A temporary program folder holding copies of the built Data/ and Language/ folders, and a temporary
/// data folder beside it.
class TestFolders final
{
public:
    TestFolders();
    bool isValid() const { return m_root.isValid(); }
    /// Program folder with a trailing "/".
    QString programFolder() const;
    QString dataFolder() const;
    /// Copies the template database and settings into the data folder, as account creation does.
    bool makeDataFolder() const;
    static void writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);
    /// Makes a database at path in the first layout (version 1, as older versions of the program wrote it),
    /// with no rows; false when it could not be made.
    static bool writeFirstLayout(const QString& path);

private:
    QTemporaryDir m_root;
};
