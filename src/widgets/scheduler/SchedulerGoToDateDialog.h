#pragma once

#include "widgets/scheduler/SchedulerLayout.h"

#include <QDialog>

#include <memory>

namespace Ui {
class SchedulerGoToDateDialog;
}

/// "Go to Date": asks a date and the kind of view to show it in.
class SchedulerGoToDateDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SchedulerGoToDateDialog)

public:
    explicit SchedulerGoToDateDialog(QWidget* parent = nullptr);
    ~SchedulerGoToDateDialog() override;

    /// Runs the dialog on the given values; true and the chosen values when the user confirms.
    static bool choose(QWidget* parent, QDate& date, SchedulerViewKind& kind);

    QDate date() const;
    void setDate(QDate date);
    SchedulerViewKind viewKind() const;
    void setViewKind(SchedulerViewKind kind);

private:
    std::unique_ptr<Ui::SchedulerGoToDateDialog> m_ui;
};
