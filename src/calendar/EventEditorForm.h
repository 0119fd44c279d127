#pragma once

#include "calendar/SchedulerEditorBase.h"
#include "core/storage/RowVersion.h"
#include "widgets/richedit/RichBodyEdit.h"

#include <QSet>

#include <memory>

struct AppContext;
class RichFormatBar;

namespace Ui {
class TcxSchedulerEventEditorForm;
}

/// The calendar item editor: subject, location, label, times, all day, recurrence, reminder, show time as and
/// the three bodies of one calendar item, saved into the calendar store and the item's TTask row.
class TcxSchedulerEventEditorForm final : public TcxSchedulerCustomEventEditor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TcxSchedulerEventEditorForm)

public:
    TcxSchedulerEventEditorForm(AppContext& context, CalendarStore& store, const CalendarItem& item,
                                QWidget* parent = nullptr);
    ~TcxSchedulerEventEditorForm() override;

    void SetReadOnly(bool readOnly) override;
    void SetAllowDelete(bool allow) override;
    void SetAllowRecurrence(bool allow) override;

    void UpdateLayout();
    /// False, after the warning, when the end lies before the start.
    bool CheckTimeOrder();
    void StartDateChanged();
    /// The end moves with a new start time of day, keeping the item's length.
    void StartTimeChanged();
    void cbAllDayEventPropertiesChange();
    void cbReminderClick();
    /// Accepts the typed reminder text (tidied to its canonical form) or refuses it with a warning.
    bool cbReminderMinutesBeforeStartPropertiesValidate();
    void cbReminderMinutesBeforeStartPropertiesPopup();
    void btnRecurrenceClick();
    void btnDeleteClick();
    void btnFindTimeClick();
    void ButtonHelpClick();

    RichFormatBar* formatBar() const { return m_formatBar; }
    /// How long the item lasts, in seconds; kept when the start date or time moves.
    qint64 durationSecs() const { return m_durationSecs; }

protected:
    bool AfterClose(int result) override;
    void InitControls() override;
    void FillControls() override;
    void SetTimeControls(bool allDay, const QDateTime& start, const QDateTime& finish) override;
    void ApplyControls() override;
    bool FormCloseQuery(int& result) override;
    void BeforeShow() override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void LoadCalendarTemplates();
    void SetCalendarCaptions();
    void OnChanged();
    void OnEventTimeChanged();
    void resetModified();
    void moveEndWithStart();
    /// Takes the length from the start and end shown, when the end does not lie before the start.
    void noteDuration();
    void connectControls();
    void markEdited(QObject* control);
    bool edited(QObject* control) const { return m_edited.contains(control); }
    /// Closing writes nothing: an unchanged stored item or occurrence.
    bool nothingToWrite() const;
    void writeBodies();
    QDateTime startFromControls() const;
    QDateTime endFromControls() const;

    AppContext& m_context;
    std::unique_ptr<Ui::TcxSchedulerEventEditorForm> m_ui;
    RichFormatBar* m_formatBar = nullptr;
    /// The style table of the three bodies.
    RichStyleTable m_styles;
    QSet<QObject*> m_edited;
    qint64 m_durationSecs = 0;
    int m_recurrenceBaseHeight = 0;
    bool m_settingTimes = false;
    bool m_activated = false;
    bool m_deleteAsked = false; // the Delete button asked already: closing asks nothing more
    QString m_checkedReminderText;
    RowVersion m_version; // the stored row as the editor read it: the item's own, or its series' pattern
};
