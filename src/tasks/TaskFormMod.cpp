/*
 * Runs the dialog that edits one task, new or stored. The constructor fills the controls with
 * defaults and templates and only then connects the handlers that set m_modified. SetTaskDates or
 * LoadTask puts in the task's own values; SaveTask reads the controls back, asks m_version about
 * changes made elsewhere and hands everything to the store in one call. m_taskId stays empty until
 * a new task's first save, after which the same window updates that row. Saves, deletes and closes
 * are announced by signals, so the list and the plan views follow without the editor knowing them.
 */
#include "tasks/TaskFormMod.h"

#include "tasks/TaskCodes.h"
#include "ui_TaskFormMod.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/plans/PlanLinks.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/UserSettings.h"
#include "core/tasks/TaskStore.h"
#include "core/templates/TemplateStore.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"
#include "tasks/TaskPlansBox.h"
#include "templates/TemplatePlaces.h"
#include "widgets/keyboard/EditorKeys.h"
#include "widgets/pictures/Pictures.h"
#include "widgets/richedit/RichBodyEdit.h"
#include "widgets/richedit/RichBodyField.h"
#include "widgets/richedit/RichFormatBar.h"
#include "widgets/richedit/RichMenuBar.h"

#include <QKeyEvent>
#include <exception>

namespace {
// The earliest date of a date box stands for "no date": the box then shows a blank.
const QDate kNoDate(1900, 1, 1);

// The order counts: Qt shows the special text only while the box stands at its minimum, so the
// minimum is set first and the date then moved onto it. The text is one space because an empty
// special text switches the feature off and the box would show the minimum as a real date.
void setUpDateBox(QDateEdit* box)
{
    box->setMinimumDate(kNoDate);
    box->setSpecialValueText(QStringLiteral(" "));
    box->setDate(kNoDate);
}

// Turns the "no date" marker back into a null QDate, so that the plans box never takes it for a
// real day.
QDate shownDate(const QDateEdit* box)
{
    return box->date() == kNoDate ? QDate() : box->date();
}

// The value to store: a null QDateTime for a blank box, otherwise the start of the shown day, so
// no time of day is carried along. The trimmed text is tested as well because the blank box holds
// a single space, not an empty string.
QDateTime dateValue(const QDateEdit* box)
{
    if (box->text().trimmed().isEmpty() || box->date() == kNoDate)
        return QDateTime();
    return box->date().startOfDay();
}

// The stored code of a choice box; a null string for none.
QString codeOf(const QComboBox* box)
{
    const QString text = TaskCodes::selectedCode(*box);
    return text.isEmpty() ? QString() : text;
}

// Delete or Backspace on a date box whose whole text is selected empties it. Tab leaves the box, as from any
// other box, rather than stepping through its day, month and year (typing and the arrows reach those), which
// an empty box would never leave.
class DateClearFilter final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true swallows the key before the box sees it; whatever is not handled here
        // goes on to the base class and then to the box as usual.
        if (event->type() == QEvent::KeyPress) {
            const auto* keyEvent = static_cast<QKeyEvent*>(event);
            const int key = keyEvent->key();
            auto* box = qobject_cast<QDateEdit*>(watched);
            // The selection must equal the full text; without that test, Delete inside the day or
            // month would wipe the whole date instead of one section.
            if (box && (key == Qt::Key_Delete || key == Qt::Key_Backspace) && box->currentSectionIndex() == 0 &&
                box->findChild<QLineEdit*>()->selectedText() == box->text()) {
                // setDate fires the box's change signals, so clearing by key marks the task
                // modified and updates the plans box just as typing does.
                box->setDate(kNoDate);
                return true;
            }
            // Shift is let through because Shift+Tab arrives as Backtab and must move the focus
            // backwards. Tab with Ctrl or Alt is left to its normal handling.
            if (box && box->parentWidget() && (key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
                !(keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // The box's parent moves the focus on from the box, which has it.
                QKeyEvent leave(QEvent::KeyPress, key, keyEvent->modifiers());
                // sendEvent delivers at once, so the event may live on the stack. It goes to the
                // parent, which this filter does not watch, so it cannot come back here.
                QCoreApplication::sendEvent(box->parentWidget(), &leave);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

// The order of the steps matters: controls first, then choice lists, defaults, captions and
// templates, and the change handlers after all of these. A handler connected earlier would mark an
// untouched new task as modified.
TTaskFormModify::TTaskFormModify(AppContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_ui(std::make_unique<Ui::TTaskFormModify>())
{
    m_ui->setupUi(this);
    m_ui->ButtonSaveClose->setIcon(Pictures::icon(QStringLiteral("dialog-ok-apply")));
    m_ui->ButtonSave->setIcon(Pictures::icon(QStringLiteral("document-save")));
    m_ui->ButtonDel->setIcon(Pictures::icon(QStringLiteral("edit-delete")));
    m_ui->ButtonClose->setIcon(Pictures::icon(QStringLiteral("window-close")));
    m_ui->ButtonHelp->setIcon(Pictures::icon(QStringLiteral("help-contents")));
    // The time boxes and the all-day box are hidden, not removed: LoadTask still fills the times
    // and the handlers below still listen to them.
    for (QWidget* hidden : {static_cast<QWidget*>(m_ui->StartTime), static_cast<QWidget*>(m_ui->EndTime),
                            static_cast<QWidget*>(m_ui->cbAllDayEvent)})
        hidden->hide();
    setUpDateBox(m_ui->TaskStartDate);
    setUpDateBox(m_ui->TaskEndDate);
    // One filter serves both date boxes, since it works on the watched object it is given. The
    // dialog is its parent and deletes it.
    auto* clear = new DateClearFilter(this);
    m_ui->TaskStartDate->installEventFilter(clear);
    m_ui->TaskEndDate->installEventFilter(clear);

    m_formatBar = new RichFormatBar(RichFormatBar::Kind::RecordEditor, m_context.pf.actionListRichEdit(), this);
    m_formatBar->setObjectName(QStringLiteral("RzToolbarTools"));
    m_formatBar->setAccessibleName(QStringLiteral("Formatting"));
    // The cast needs the form's top layout to be a box layout; another kind of layout in the form
    // would make this call undefined.
    static_cast<QBoxLayout*>(layout())->insertWidget(1, m_formatBar);
    m_formatBar->setBodies({m_ui->TaskContent, m_ui->TaskAnalysis, m_ui->TaskZJ});
    m_formatBar->bindBody(m_ui->TaskContent, 1);
    m_formatBar->bindBody(m_ui->TaskAnalysis, 2);
    m_formatBar->bindBody(m_ui->TaskZJ, 3);
    RichMenuBar::install(*this, m_context.pf.actionListRichEdit(), m_context.language);

    const LanguageStrings& language = m_context.language;
    // The lists must be filled before a code is selected, as selectCode can only pick an entry
    // that is there.
    TaskCodes::fillChoiceBox(*m_ui->TaskPRI, TaskCodeField::Priority, language);
    TaskCodes::fillChoiceBox(*m_ui->TaskStatus, TaskCodeField::Status, language);
    TaskCodes::fillChoiceBox(*m_ui->AimRelate, TaskCodeField::AimRelate, language);
    TaskCodes::fillChoiceBox(*m_ui->TaskType, TaskCodeField::Type, language);
    TaskCodes::selectCode(*m_ui->TaskPRI, QStringLiteral("1"));
    TaskCodes::selectCode(*m_ui->TaskStatus, QStringLiteral("0"));
    TaskCodes::selectCode(*m_ui->AimRelate, QStringLiteral("0"));
    // Set by hand because the handler that follows the user's choice is connected further down and
    // has not seen the default.
    m_ownAimRelate = QStringLiteral("0");
    m_plans = new TaskPlansBox(m_context.dm, language, this);
    m_ui->AdvOfficePager1->addTab(m_plans, language.text(QStringLiteral("Lang_Links_Plans")));
    // The first hand-over of dates is explicit, since the dateChanged connection is made later.
    // Both boxes are still blank here, so the plans box gets two null dates.
    m_plans->setDates(shownDate(m_ui->TaskStartDate), shownDate(m_ui->TaskEndDate));

    SetModified(QStringLiteral("False"));
    SetTaskCaptions();
    m_formatBar->DisableFormatting();
    LoadTaskTemplates();

    // Edits mark the window modified; connected after the templates so that pre-filling does not.
    const auto changed = [this] { SetModified(QStringLiteral("True")); };
    for (RichBodyEdit* body : {m_ui->TaskContent, m_ui->TaskAnalysis, m_ui->TaskZJ})
        connect(body, &QTextEdit::textChanged, this, changed);
    connect(m_ui->TaskTitle, &QLineEdit::textChanged, this, changed);
    connect(m_ui->TaskTitle, &QLineEdit::textChanged, this, &TTaskFormModify::showTitle);
    for (QDateTimeEdit* box :
         {static_cast<QDateTimeEdit*>(m_ui->TaskStartDate), static_cast<QDateTimeEdit*>(m_ui->TaskEndDate),
          static_cast<QDateTimeEdit*>(m_ui->StartTime), static_cast<QDateTimeEdit*>(m_ui->EndTime)})
        connect(box, &QDateTimeEdit::dateTimeChanged, this, changed);
    connect(m_ui->cbAllDayEvent, &QCheckBox::toggled, this, changed);
    for (QComboBox* box : {m_ui->TaskType, m_ui->TaskPRI, m_ui->TaskStatus, m_ui->AimRelate})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    // A task that serves a plan is aim related; the user's own choice is kept for when it serves none.
    connect(m_ui->AimRelate, &QComboBox::currentIndexChanged, this, [this] {
        if (m_ui->AimRelate->isEnabled())
            m_ownAimRelate = TaskCodes::selectedCode(*m_ui->AimRelate);
    });
    // The box is brought in line first and the task marked modified after it, so a plan ticked or
    // unticked counts as an edit even if the shown code stays the same.
    connect(m_plans, &TaskPlansBox::plansChanged, this, [this, changed] {
        showAimRelate();
        changed();
    });
    for (QDateEdit* box : {m_ui->TaskStartDate, m_ui->TaskEndDate})
        connect(box, &QDateEdit::dateChanged, this,
                [this] { m_plans->setDates(shownDate(m_ui->TaskStartDate), shownDate(m_ui->TaskEndDate)); });

    // The Today buttons go through setDate, so they raise the same change signals as typing: the
    // modified flag and the plans box follow.
    connect(m_ui->TaskStartDateToday, &QToolButton::clicked, this,
            [this] { m_ui->TaskStartDate->setDate(m_context.clock.today()); });
    connect(m_ui->TaskEndDateToday, &QToolButton::clicked, this,
            [this] { m_ui->TaskEndDate->setDate(m_context.clock.today()); });
    connect(m_ui->ButtonSave, &QPushButton::clicked, this, &TTaskFormModify::ButtonSaveClick);
    connect(m_ui->ButtonSaveClose, &QPushButton::clicked, this, &TTaskFormModify::ButtonSaveCloseClick);
    connect(m_ui->ButtonDel, &QPushButton::clicked, this, &TTaskFormModify::ButtonDelClick);
    connect(m_ui->ButtonClose, &QPushButton::clicked, this, &TTaskFormModify::ButtonCloseClick);
    connect(m_ui->ButtonHelp, &QPushButton::clicked, this, &TTaskFormModify::ButtonHelpClick);
    // The bodies were bound as 1 to 3, so 0 names none of them: after a page change the bar is no
    // longer tied to the body of the page that was left.
    connect(m_ui->AdvOfficePager1, &QTabWidget::currentChanged, this, [this] { m_formatBar->setCurrentBody(0); });
    EditorKeys::install(*this, {[this] { ButtonSaveClick(); }, [this] { ButtonHelpClick(); }});
    // The caret starts in the subject.
    m_ui->TaskTitle->setFocus();
}

// Defined here rather than in the header because unique_ptr needs the complete Ui type to delete
// it, and the header only declares that type.
TTaskFormModify::~TTaskFormModify() = default;

void TTaskFormModify::SetModified(const QString& value)
{
    // The comparison is case-sensitive: "true" would leave the flag as it was.
    if (value == QLatin1String("True"))
        m_modified = true;
    else if (value == QLatin1String("False"))
        m_modified = false;
}

QString TTaskFormModify::title() const
{
    return m_ui->TaskTitle->text();
}

// The window names the task it edits, so that it can be told apart from other windows.
void TTaskFormModify::showTitle()
{
    const LanguageStrings& l = m_context.language;
    const QString title = m_ui->TaskTitle->text().trimmed();
    // The subject is trimmed before the test, so one made up of spaces shows the "untitled" text
    // in the caption.
    setWindowTitle(l.text(QStringLiteral("Lang_Task_EditorCaption"))
                       .arg(title.isEmpty() ? l.text(QStringLiteral("Lang_Locale_EvUntitled")) : title));
    setAccessibleName(windowTitle());
}

// Sets the texts first and copies them into the accessible names afterwards; a caption set after
// the copy would leave the old name behind for screen readers. The plans page is not handled here,
// as it gets its caption when it is added.
void TTaskFormModify::SetTaskCaptions()
{
    const LanguageStrings& l = m_context.language;
    const auto t = [&l](const char* key) { return l.text(QLatin1String(key)); };
    showTitle();
    m_ui->ButtonSaveClose->setText(t("Lang_Public_SaveClose"));
    m_ui->ButtonSave->setText(t("Lang_Public_Save"));
    m_ui->ButtonDel->setText(t("Lang_Public_Del"));
    m_ui->ButtonClose->setText(t("Lang_Public_Close"));
    m_ui->ButtonHelp->setText(t("Lang_Public_Help"));
    for (QPushButton* button :
         {m_ui->ButtonSaveClose, m_ui->ButtonSave, m_ui->ButtonDel, m_ui->ButtonClose, m_ui->ButtonHelp})
        button->setAccessibleName(button->text());
    // Pages are addressed by position, so moving a page in the form means changing these numbers
    // too.
    m_ui->AdvOfficePager1->setTabText(0, t("Lang_Task_Basic"));
    m_ui->AdvOfficePager1->setTabText(1, t("Lang_Task_Analysis"));
    m_ui->AdvOfficePager1->setTabText(2, t("Lang_Task_ZJ"));
    m_ui->LabelTitle->setText(t("Lang_Task_Title"));
    m_ui->LabelStartDate->setText(t("Lang_Task_StartDate"));
    m_ui->LabelEndDate->setText(t("Lang_Task_EndDate"));
    m_ui->LabelPriority->setText(t("Lang_Task_Priority"));
    m_ui->LabelState->setText(t("Lang_Task_Status"));
    m_ui->LabelAimRelate->setText(t("Lang_Task_AimRelate"));
    m_ui->LabelType->setText(t("Lang_Task_TaskType"));
    m_ui->LabelContent->setText(t("Lang_Task_Content"));
    const QString today = t("Lang_Plan_DisplayDate_Today");
    m_ui->TaskStartDateToday->setText(today);
    m_ui->TaskEndDateToday->setText(today);
    // Labels name their boxes for assistive technology.
    const std::pair<QLabel*, QWidget*> pairs[] = {
        {m_ui->LabelTitle, m_ui->TaskTitle},     {m_ui->LabelStartDate, m_ui->TaskStartDate},
        {m_ui->LabelEndDate, m_ui->TaskEndDate}, {m_ui->LabelPriority, m_ui->TaskPRI},
        {m_ui->LabelState, m_ui->TaskStatus},    {m_ui->LabelAimRelate, m_ui->AimRelate},
        {m_ui->LabelType, m_ui->TaskType},       {m_ui->LabelContent, m_ui->TaskContent}};
    for (const auto& [label, box] : pairs)
        box->setAccessibleName(label->text());
    m_ui->TaskAnalysis->setAccessibleName(t("Lang_Task_Analysis"));
    m_ui->TaskZJ->setAccessibleName(t("Lang_Task_ZJ"));
}

// Entry i of the setting belongs to place 3 + i and to body i: the first uses place 3 and fills
// TaskContent, the second place 4 and TaskAnalysis, the third place 5 and TaskZJ. The setting may
// hold no more entries than there are bodies here, or the index runs past the array.
void TTaskFormModify::LoadTaskTemplates()
{
    const auto& ids = m_context.settings.snapshot().taskModules;
    RichBodyEdit* bodies[] = {m_ui->TaskContent, m_ui->TaskAnalysis, m_ui->TaskZJ};
    for (size_t i = 0; i < ids.size(); ++i)
        LoadPlaceTemplate(m_context.dm, ids[i], UsePlaces[3 + i], m_context.language.code(), *bodies[i]);
}

// An invalid date blanks its box. The change handlers fire, so a caller that only pre-fills a new
// task has to clear the modified flag afterwards, as the task list does.
void TTaskFormModify::SetTaskDates(const QDate& start, const QDate& end)
{
    m_ui->TaskStartDate->setDate(start.isValid() ? start : kNoDate);
    m_ui->TaskEndDate->setDate(end.isValid() ? end : kNoDate);
}

void TTaskFormModify::LoadTask(const TableRow& row)
{
    LoadTask(TaskStore::fromRow(row));
}

// Filling the controls fires the change handlers, so the modified flag can be set on return.
// keepStoredTask clears it after the call for that reason.
void TTaskFormModify::LoadTask(const Task& task)
{
    m_taskId = QString::number(task.id);
    // The state SaveTask later compares with, to find out whether the stored task has changed
    // since it was loaded here.
    m_version = TaskStore(m_context.dm).version(task.id);
    m_ui->TaskTitle->setText(task.title);
    m_ui->TaskStartDate->setDate(task.start.isValid() ? task.start.date() : kNoDate);
    m_ui->TaskEndDate->setDate(task.end.isValid() ? task.end.date() : kNoDate);
    // A missing start or end leaves its time box as it was; only the date box is blanked.
    if (task.start.isValid())
        m_ui->StartTime->setTime(task.start.time());
    if (task.end.isValid())
        m_ui->EndTime->setTime(task.end.time());
    // The box may be disabled from an earlier load. It is enabled first so that the handler
    // records this task's code in m_ownAimRelate and showAimRelate starts from the user-editable
    // state.
    m_ui->AimRelate->setEnabled(true);
    TaskCodes::selectCode(*m_ui->AimRelate, task.aimRelate);
    TaskCodes::selectCode(*m_ui->TaskType, task.type);
    TaskCodes::selectCode(*m_ui->TaskPRI, task.priority);
    TaskCodes::selectCode(*m_ui->TaskStatus, task.status);
    // The task's own bodies replace the templates, an empty one included.
    const LanguageStrings& l = m_context.language;
    // The bodies and their contents are matched by position, so both lists must keep the same
    // order: content, analysis, summary.
    LoadBodies({{m_ui->TaskContent, QString(), l.text(QStringLiteral("Lang_Task_Content"))},
                {m_ui->TaskAnalysis, QString(), l.text(QStringLiteral("Lang_Task_Analysis"))},
                {m_ui->TaskZJ, QString(), l.text(QStringLiteral("Lang_Task_ZJ"))}},
               {task.content, task.analysis, task.summary}, m_context.prompter);
    // The plans come after the codes: when the task serves a plan, showAimRelate saves the code
    // just selected before it shows "2" over it.
    m_plans->loadTask(task.id);
    showAimRelate();
}

void TTaskFormModify::setPlans(const QList<qint64>& planIds)
{
    // showAimRelate is called directly as well, so the box is right whether or not the tick raised
    // a signal. A second call does nothing, because it returns when the box already fits.
    m_plans->check(planIds);
    showAimRelate();
}

void TTaskFormModify::showAimRelate()
{
    const bool linked = m_plans->anyChecked();
    // Linked with a disabled box, or unlinked with an enabled one, is already right. Going on
    // would save the displayed "2" as if the user had chosen it.
    if (linked == !m_ui->AimRelate->isEnabled())
        return;
    // With "0" chosen, ticking a plan keeps "0" in m_ownAimRelate and shows "2"; unticking the
    // last plan shows "0" again. The box is disabled before "2" is selected, and enabled only
    // after the own choice is back, so the handler ignores both changes.
    if (linked) {
        m_ownAimRelate = TaskCodes::selectedCode(*m_ui->AimRelate);
        m_ui->AimRelate->setEnabled(false);
        TaskCodes::selectCode(*m_ui->AimRelate, QStringLiteral("2"));
    } else {
        TaskCodes::selectCode(*m_ui->AimRelate, m_ownAimRelate);
        m_ui->AimRelate->setEnabled(true);
    }
}

// The code is appended as it stands, so callers begin it with their own separator, as in
// ":TaskForm 022".
QString TTaskFormModify::saveError(const char* code) const
{
    return m_context.language.text(QStringLiteral("Lang_Hint_SaveErr")) + QLatin1String(code);
}

// Everything that can refuse or fail comes before the bookkeeping. On Refused or Failed the row
// id, the version and the modified flag stay as they were, so the typed text remains in the window
// and can be saved again.
TTaskFormModify::SaveResult TTaskFormModify::SaveTask()
{
    if (m_ui->TaskTitle->text().trimmed().isEmpty()) {
        m_context.prompter.information(m_context.language.text(QStringLiteral("Lang_Hint_NeedInput")));
        return SaveResult::Refused;
    }
    // Asked before any control is read, because the answer may replace the controls with the
    // stored task.
    switch (m_version.ask(m_context.dm, m_context.prompter,
                          TPF::NamedQuestion(m_context.language.text(QStringLiteral("Lang_Hint_ChangedElsewhere")),
                                             m_ui->TaskTitle->text().trimmed()))) {
    case RowVersion::Keep::Mine:
        break;
    case RowVersion::Keep::Back:
        return SaveResult::Refused;
    case RowVersion::Keep::Theirs:
        keepStoredTask();
        return SaveResult::KeptOther;
    }
    Task task;
    // The empty id of a new task converts to 0; after a successful save, task.id holds the id of
    // the row.
    task.id = m_taskId.toLongLong();
    task.title = m_ui->TaskTitle->text();
    task.start = dateValue(m_ui->TaskStartDate);
    task.end = dateValue(m_ui->TaskEndDate);
    // While a plan link disables the box, the displayed "2" is not stored: the user's own choice
    // is, or a null string if there was none.
    task.aimRelate = m_ui->AimRelate->isEnabled() ? codeOf(m_ui->AimRelate)
                     : m_ownAimRelate.isEmpty()   ? QString()
                                                  : m_ownAimRelate;
    task.type = codeOf(m_ui->TaskType);
    task.priority = codeOf(m_ui->TaskPRI);
    task.status = codeOf(m_ui->TaskStatus);
    const std::optional<QByteArray> content = BodyBytes(*m_ui->TaskContent);
    const std::optional<QByteArray> analysis = BodyBytes(*m_ui->TaskAnalysis);
    const std::optional<QByteArray> summary = BodyBytes(*m_ui->TaskZJ);
    // All three bodies are checked before the store is called, so a body that yields no bytes
    // cannot lead to a task written in part.
    if (!content || !analysis || !summary) {
        m_context.prompter.warning(saveError(":TaskForm 022"));
        return SaveResult::Failed;
    }
    task.content = *content;
    task.analysis = *analysis;
    task.summary = *summary;
    TaskStore store(m_context.dm);
    // The row, its three bodies and the plans it serves are one write: all of it lasts or none.
    if (!store.save(task, m_context.clock.today(), m_plans->changes())) {
        m_context.prompter.warning(saveError(":TaskForm 022"));
        return SaveResult::Failed;
    }
    const qint64 rowId = task.id;
    // A new task remembers the row its first save added, so that later saves update it.
    if (m_taskId.isEmpty())
        m_taskId = QString::number(rowId);
    // Read again after the write, so that the next save compares with this save and not with the
    // state before it.
    m_version = store.version(rowId);
    // Taken before markSaved, while the box still knows which plans differ from the stored ones.
    const QList<qint64> plansMoved = m_plans->changedPlans();
    m_plans->markSaved();
    // Cleared before the signals go out, so a receiver that looks at isModified() finds the task
    // saved.
    SetModified(QStringLiteral("False"));
    // Its state may have moved the progress of the plans it serves, and of those it joined or left.
    LinkEvents& events = LinkEvents::of(m_context.dm);
    if (!plansMoved.isEmpty())
        Q_EMIT events.plansChanged(plansMoved);
    Q_EMIT events.tasksChanged({rowId});
    Q_EMIT taskSaved(rowId);
    RefreshTaskQuery();
    return SaveResult::Saved;
}

void TTaskFormModify::keepStoredTask()
{
    // The editor shows what the other program wrote; a task it deleted leaves nothing to show.
    if (const std::optional<Task> stored = TaskStore(m_context.dm).load(m_taskId.toLongLong()))
        LoadTask(*stored);
    // Must follow LoadTask, whose filling of the controls sets the flag again. For a deleted task
    // it lets the window close without a question.
    SetModified(QStringLiteral("False"));
    RefreshTaskQuery();
}

void TTaskFormModify::ButtonSaveClick()
{
    // The result is not needed: SaveTask never closes the window and has already told the user
    // about an empty subject or a failure.
    SaveTask();
}

void TTaskFormModify::ButtonSaveCloseClick()
{
    const SaveResult result = SaveTask();
    // KeptOther closes too, since nothing typed is left to save. Refused and Failed keep the
    // window open.
    if (result == SaveResult::Saved || result == SaveResult::KeptOther)
        closeWindow();
}

void TTaskFormModify::ButtonDelClick()
{
    // A new task nobody has typed in closes without a question. One with typed text is confirmed
    // below, but has no row to remove.
    if (!m_modified && m_taskId.isEmpty()) {
        closeWindow();
        return;
    }
    if (m_context.prompter.confirmDelete(TPF::NamedQuestion(
            m_context.language.text(QStringLiteral("Lang_Hint_DelOrNot")), m_ui->TaskTitle->text().trimmed())) !=
        Prompter::Answer::Yes)
        return;
    if (!m_taskId.isEmpty()) {
        switch (TaskStore(m_context.dm).remove(m_taskId.toLongLong())) {
        case TaskStore::Removed::Yes:
            break;
        case TaskStore::Removed::Gone:
            // The task was deleted elsewhere meanwhile: nothing is left to keep open.
            m_context.prompter.warning(saveError(":TaskForm 011"));
            break;
        case TaskStore::Removed::Failed:
            // The task is still there: the window stays open with what was typed.
            m_context.prompter.warning(saveError(":TaskForm 012"));
            return;
        }
        // Reached for a removed task and for one already gone; only a failed removal has returned
        // by now.
        SetModified(QStringLiteral("False"));
        // Its links went with it: the progress of its plans is worked out again.
        Q_EMIT LinkEvents::of(m_context.dm).linksReset();
    }
    RefreshTaskQuery();
    closeWindow();
}

// The save result is not looked at; the modified flag carries it. Saved and KeptOther clear the
// flag and the window closes; Refused and Failed leave it set, and the second test keeps the
// window open.
void TTaskFormModify::ButtonCloseClick()
{
    if (m_modified) {
        switch (m_context.prompter.askYesNoCancel(QStringLiteral("Save Changes?"))) {
        case Prompter::Answer::Cancel:
            return;
        case Prompter::Answer::Yes:
            SaveTask();
            break;
        case Prompter::Answer::No:
            SetModified(QStringLiteral("False"));
            break;
        }
    }
    if (m_modified)
        return;
    RefreshTaskQuery();
    closeWindow();
}

void TTaskFormModify::ButtonHelpClick()
{
    m_context.pf.ShowHelpTopic(HelpTopic::TaskEdit);
}

void TTaskFormModify::RefreshTaskQuery()
{
    Q_EMIT taskQueryRefreshNeeded();
}

// Calls the base class directly, so the question about unsaved changes is passed by; callers must
// have settled it. The dialog result is Accepted even if nothing was saved, so whoever opened the
// editor has to learn of a save from taskSaved.
void TTaskFormModify::closeWindow()
{
    m_closeApproved = true;
    QDialog::done(QDialog::Accepted);
}

void TTaskFormModify::done(int result)
{
    // Escape and the close box come here: they run the Close button's steps, which may keep the window open.
    if (m_closeApproved) {
        // The flag is set by closeWindow alone and not cleared again, so a call that arrives once
        // closing is settled goes straight through.
        QDialog::done(result);
        return;
    }
    ButtonCloseClick();
}
