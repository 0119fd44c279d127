#pragma once

#include "core/calendar/CalendarStore.h"

#include <QByteArray>
#include <QDialog>

/// Generic editor window for one calendar item: keeps the working copy of the item, builds the controls
/// from it, places the window, and decides on closing (the close query) before the after-close work.
class TcxSchedulerCustomEditorForm : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TcxSchedulerCustomEditorForm)

public:
    /// Modal results besides QDialog::Accepted (OK) and QDialog::Rejected (Cancel).
    static constexpr int Abort = 3;
    /// Closing was refused: the window stays open.
    static constexpr int NoResult = -1;

    TcxSchedulerCustomEditorForm(const CalendarItem& item, QWidget* parent);
    ~TcxSchedulerCustomEditorForm() override;

    /// Shows the window modally, then runs the after-close work; the modal result.
    int ShowModal();
    /// The same without a modal loop: the window shows and the after-close work runs when it closes.
    void showWindow();
    /// Where the window last closed (saveGeometry form); empty opens it centred on its parent.
    void setRememberedPlace(const QByteArray& place) { m_place = place; }
    const QByteArray& rememberedPlace() const { return m_place; }

    /// The working copy of the item.
    const CalendarItem& event() const { return m_event; }
    bool isReadOnly() const { return m_readOnly; }
    virtual void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    /// Something was changed since the controls were filled.
    bool isModifiedMark() const { return m_modified; }
    /// The result the window closed with, NoResult while open.
    int modalResult() const { return m_modalResult; }

public Q_SLOTS:
    void done(int result) override;

protected:
    /// Builds the controls from the working copy: InitControls, FillControls, modified mark cleared. Run by the
    /// window's own constructor once its controls exist.
    void build();
    bool isBuilding() const { return m_building; }

    /// The work of closing with a result (save, delete), done before the window closes. False keeps the window
    /// open with what was typed: the work failed and was reported.
    virtual bool AfterClose(int result)
    {
        Q_UNUSED(result);
        return true;
    }
    virtual void InitControls() {}
    virtual void FillControls() {}
    virtual void SetTimeControls(bool allDay, const QDateTime& start, const QDateTime& finish);
    virtual void ApplyControls() {}
    /// Decides whether the window may close; may change the result (a question answered Yes saves).
    virtual bool FormCloseQuery(int& result);
    /// Work before the window shows: layout, first focus.
    virtual void BeforeShow() {}

    CalendarItem m_event;
    bool m_modified = false;

private:
    void placeWindow();

    QByteArray m_place;
    bool m_readOnly = false;
    bool m_building = false;
    bool m_closed = false;
    int m_modalResult = NoResult;
};

/// Adds the item rules to the generic editor: overlap, posting into the calendar store, deleting, and the
/// recurrence state of the series the item belongs to.
class TcxSchedulerCustomEventEditor : public TcxSchedulerCustomEditorForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TcxSchedulerCustomEventEditor)

public:
    TcxSchedulerCustomEventEditor(CalendarStore& store, const CalendarItem& item, QWidget* parent);
    ~TcxSchedulerCustomEventEditor() override;

    virtual void SetAllowDelete(bool allow) { m_allowDelete = allow; }
    virtual void SetAllowRecurrence(bool allow) { m_allowRecurrence = allow; }
    virtual void SetAllowOverlap(bool allow) { m_allowOverlap = allow; }
    void setSeriesMode(bool on) { m_seriesMode = on; }
    void setOpenRecurrenceAtStart(bool on) { m_openRecurrenceAtStart = on; }

    bool seriesMode() const { return m_seriesMode; }
    bool recurrenceChanged() const { return m_recurrenceChanged; }
    bool deleteSeries() const { return m_deleteSeries; }
    /// Closing wrote to the calendar store.
    bool wroteSomething() const { return m_written; }

protected:
    /// Series values and the stored flag; run once the controls are filled.
    void initSeries();
    /// Overlapping items are allowed in this calendar, so every time passes.
    virtual bool CheckOverlap() { return true; }
    virtual void DeleteItem();
    virtual void PostItem();
    virtual void SaveItem();
    /// Notes the outcome of one write to the store.
    void noteWrite(bool ok) { (ok ? m_written : m_writeFailed) = true; }
    /// Id of the pattern of the item's series: its parent, or the item itself when it is a pattern; empty for
    /// a single item.
    QString seriesPatternId() const;

    CalendarStore& m_store;
    /// The item as handed over, before any change.
    CalendarItem m_original;
    /// The id the item gets at this save (ApplyControls).
    QString m_newId;

    bool m_allowDelete = false;
    bool m_allowRecurrence = true;
    bool m_allowOverlap = true;
    bool m_seriesMode = false;
    bool m_openRecurrenceAtStart = false;
    bool m_storedItem = false;
    bool m_recurrenceChanged = false;
    bool m_deleteSeries = false;
    bool m_seriesHasExceptions = false;
    bool m_writeFailed = false;
    bool m_written = false;
    QDateTime m_seriesStart;
    QDateTime m_seriesFinish;
    QString m_seriesRule;
};
