#pragma once

#include "core/exchange/ICalExchange.h"

#include <QDialog>

#include <optional>

class LanguageStrings;
class QCheckBox;
class QDateEdit;
class QDialogButtonBox;

/// The export window: which records (calendar, tasks, plans) and, optionally, only those of a date range.
class ExportDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportDialog)

public:
    ExportDialog(const LanguageStrings& language, const QDate& today, QWidget* parent = nullptr);

    /// Runs the window; the choice made, nothing when the user cancels.
    static std::optional<ICalExportChoice> choose(const LanguageStrings& language, const QDate& today, QWidget* parent);
    /// What the controls say now.
    ICalExportChoice choice() const;

private:
    void updateControls();

    QCheckBox* m_calendar;
    QCheckBox* m_tasks;
    QCheckBox* m_plans;
    QCheckBox* m_range;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QDialogButtonBox* m_buttons;
};
