#pragma once

#include <QDialog>

class LanguageStrings;
class QLabel;
class QRadioButton;

/// Asks whether an action on a recurring item concerns the one occurrence or the whole series
/// ("Open Recurring Item", "Confirm Delete"), in the language in effect.
class RecurringChoiceDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecurringChoiceDialog)

public:
    enum class Purpose
    {
        Open,
        Delete
    };
    enum class Choice
    {
        Cancelled,
        Occurrence,
        Series
    };

    RecurringChoiceDialog(Purpose purpose, const QString& subject, const LanguageStrings& language,
                          QWidget* parent = nullptr);

    /// Runs the dialog modally.
    Choice ask();
    /// The choice the buttons show now.
    Choice selected() const;
    QString message() const;
    QRadioButton* occurrenceButton() const { return m_occurrence; }
    QRadioButton* seriesButton() const { return m_series; }

    /// Asks through the dialog.
    static Choice ask(Purpose purpose, const QString& subject, const LanguageStrings& language, QWidget* parent);

private:
    QLabel* m_message;
    QRadioButton* m_occurrence;
    QRadioButton* m_series;
};
