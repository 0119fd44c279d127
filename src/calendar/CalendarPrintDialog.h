#pragma once

#include "core/calendar/CalendarPrinter.h"

#include <QDialog>
#include <optional>

class LanguageStrings;
class QComboBox;
class QDateEdit;
class QLabel;

/// Chooses what to print: the page style and the range of days.
class CalendarPrintDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarPrintDialog)

public:
    CalendarPrintDialog(const LanguageStrings& language, const CalendarPrintRequest& start, QWidget* parent = nullptr);

    /// Runs the dialog; the request chosen, nothing when the user cancels.
    static std::optional<CalendarPrintRequest> choose(const LanguageStrings& language,
                                                      const CalendarPrintRequest& start, QWidget* parent);

    /// The request as the controls show it.
    CalendarPrintRequest request() const;

private:
    void RangeChange();

    const LanguageStrings& m_language;
    CalendarPrintRequest m_request;
    QComboBox* m_style;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QLabel* m_hint;
};
