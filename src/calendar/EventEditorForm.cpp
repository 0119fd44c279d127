/*
 * Fills the editor of one calendar item, keeps its controls consistent while the user types, and
 * writes the result back. The working copy is m_event; m_original keeps the item as opened, for
 * comparison and for undoing. Signal handlers record touched controls in m_edited and any change
 * in m_modified, and ApplyControls later copies the touched fields into m_event. Start, end and
 * m_durationSecs move together, with m_settingTimes telling the handlers that code, not the user,
 * is setting the boxes. On closing, FormCloseQuery settles the questions and the time order, and
 * AfterClose then saves or deletes inside one transaction.
 */
#include "calendar/EventEditorForm.h"
#include "core/language/ShownDates.h"

#include "ui_EventEditorForm.h"

#include "calendar/CalendarEditing.h"
#include "calendar/RecurringChoiceDialog.h"
#include "calendar/TaskLinkBar.h"
#include "core/calendar/RecurrenceText.h"
#include "core/calendar/ReminderText.h"
#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/UserSettings.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"
#include "templates/TemplatePlaces.h"
#include "widgets/keyboard/EditorKeys.h"
#include "widgets/pictures/Pictures.h"
#include "widgets/richedit/RichBodyField.h"
#include "widgets/richedit/RichFormatBar.h"
#include "widgets/richedit/RichMenuBar.h"
#include "widgets/scheduler/SchedulerRecurrenceDialog.h"

#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>

namespace {
// An all-day item's end box shows its last day, so noteDuration adds this much to reach the real
// end, and StartDateChanged divides by it to get back to days.
const int kDaySecs = 86400;

// An invalid colour gives a plain white square with the same grey frame.
QPixmap square(const QColor& color, Qt::BrushStyle style = Qt::SolidPattern)
{
    QPixmap picture(14, 14);
    // A new QPixmap has undefined pixels and a hatch brush paints only its lines, so the white has
    // to be laid down first.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::darkGray);
    painter.setBrush(color.isValid() ? QBrush(color, style) : QBrush(Qt::white));
    // With a one-pixel pen drawRect covers one pixel more than the size it is given: 13 here fills
    // pixels 0 to 13 of the 14.
    painter.drawRect(0, 0, 13, 13);
    return picture;
}

// InitControls asks for states 0 to 3; a number without a case of its own gets the purple square.
QPixmap showTimeAsPicture(int state)
{
    switch (state) {
    case int(ShowTimeAs::Free):
        return square(QColor(Qt::white));
    case int(ShowTimeAs::Tentative):
        return square(QColor(0, 0, 255), Qt::BDiagPattern);
    case int(ShowTimeAs::Busy):
        return square(QColor(0, 0, 255));
    default:
        return square(QColor(128, 0, 128));
    }
}

// The number doubles as a row of icbShowTimeAs, because InitControls adds the rows in state order;
// cbAllDayEventPropertiesChange relies on that when it compares it with currentIndex.
int defaultShowTimeAs(bool allDay)
{
    return allDay ? int(ShowTimeAs::Free) : int(ShowTimeAs::Busy);
}

// "&Subject:" and "主题(&S)：" both name their control without the mnemonic.
QString withoutAccelerator(QString text)
{
    // The bracketed form has to go first: "主题(&S)：" becomes "主题：", whereas removing the ampersand
    // first would leave "(S)" behind. "&Subject:" has no brackets and loses just its ampersand.
    static const QRegularExpression bracketed(QStringLiteral(R"(\(&[^)]\))"));
    return text.remove(bracketed).remove(u'&');
}
} // namespace

// The order matters. Captions and templates come first, then the base class builds, then the
// series and the length are read from m_event. The signals are connected after that, so values set
// earlier do not run the handlers, and resetModified gives the user a clean start.
TcxSchedulerEventEditorForm::TcxSchedulerEventEditorForm(AppContext& context, CalendarStore& store,
                                                         const CalendarItem& item, QWidget* parent)
    : TcxSchedulerCustomEventEditor(store, item, parent), m_context(context),
      m_ui(std::make_unique<Ui::TcxSchedulerEventEditorForm>()), m_styles(RichStyleTable::starting())
{
    m_ui->setupUi(this);
    m_ui->ButtonSaveClose->setIcon(Pictures::icon(QStringLiteral("dialog-ok-apply")));
    m_ui->ButtonSave->setIcon(Pictures::icon(QStringLiteral("document-save")));
    m_ui->RzToolButton1->setIcon(Pictures::icon(QStringLiteral("media-playlist-repeat")));
    m_ui->ButtonDel->setIcon(Pictures::icon(QStringLiteral("edit-delete")));
    m_ui->ButtonClose->setIcon(Pictures::icon(QStringLiteral("window-close")));
    m_ui->ButtonHelp->setIcon(Pictures::icon(QStringLiteral("help-contents")));
    m_formatBar = new RichFormatBar(RichFormatBar::Kind::RecordEditor, m_context.pf.actionListRichEdit(), this);
    m_formatBar->setObjectName(QStringLiteral("RzToolbarTools"));
    m_formatBar->setAccessibleName(m_context.language.text(QStringLiteral("Lang_Locale_EvFormatting")));
    // The cast is unchecked, so the form's top layout must remain a box layout. Index 1 puts the
    // bar directly below the layout's first entry.
    static_cast<QBoxLayout*>(layout())->insertWidget(1, m_formatBar);
    // The three bodies share one style table owned by the form, so it has to be set on each of
    // them.
    for (RichBodyEdit* body : {m_ui->TaskContent, m_ui->TaskAnalysis, m_ui->TaskZJ})
        body->setStyleTable(&m_styles);
    m_formatBar->setBodies({m_ui->TaskContent, m_ui->TaskAnalysis, m_ui->TaskZJ});
    m_formatBar->bindBody(m_ui->TaskContent, 1);
    m_formatBar->bindBody(m_ui->TaskAnalysis, 2, false);
    m_formatBar->bindBody(m_ui->TaskZJ, 3);
    RichMenuBar::install(*this, m_context.pf.actionListRichEdit(), m_context.language);

    FormCreate();
    build();
    initSeries();
    const QString patternId = seriesPatternId();
    // btnRecurrenceClick uses this to decide whether a changed rule needs the user's consent. An
    // item without a pattern id skips the query.
    m_seriesHasExceptions = !patternId.isEmpty() && m_store.hasExceptions(patternId);
    // Taken from the item rather than from the boxes, so an all-day item counts its last day in
    // full.
    m_durationSecs = m_event.start.secsTo(m_event.finish);
    m_ui->pnlInformation->hide();
    // An item set aside for a task names the task and opens it.
    if (auto* bar = TaskLinkBar::make(m_context, m_event.id, this))
        m_ui->PageBasicLayout->insertWidget(1, bar);
    connectControls();
    resetModified();
    // An occurrence without an id is guarded by the row of its series. An item with neither id has
    // no row another program could have changed, so no version is read. AfterClose compares this
    // version before saving.
    if (!item.id.isEmpty() || !item.parentId.isEmpty())
        m_version = m_store.version(item.id.isEmpty() ? item.parentId : item.id);
    // The item editor saves by closing with OK.
    EditorKeys::install(*this, {[this] { done(QDialog::Accepted); }, [this] { ButtonHelpClick(); }});
}

TcxSchedulerEventEditorForm::~TcxSchedulerEventEditorForm() = default;

void TcxSchedulerEventEditorForm::FormCreate()
{
    LoadCalendarTemplates();
    m_formatBar->DisableFormatting();
    // InitControls and FillControls read label texts, tab titles and accessible names set here, so
    // the captions must be in place before those run.
    SetCalendarCaptions();
}

void TcxSchedulerEventEditorForm::LoadCalendarTemplates()
{
    const auto& ids = m_context.settings.snapshot().calModules;
    RichBodyEdit* const bodies[] = {m_ui->TaskContent, m_ui->TaskAnalysis, m_ui->TaskZJ};
    // One index picks the template id, its place and its body, so the three lists must keep the
    // same order, and calModules may not grow beyond the three bodies.
    for (size_t i = 0; i < ids.size(); ++i)
        LoadPlaceTemplate(m_context.dm, ids[i], UsePlaces[i], m_context.language.code(), *bodies[i]);
}

void TcxSchedulerEventEditorForm::SetCalendarCaptions()
{
    const LanguageStrings& l = m_context.language;
    const auto t = [&l](const char* key) { return l.text(QLatin1String(key)); };
    m_ui->ButtonSaveClose->setText(t("Lang_Public_SaveClose"));
    m_ui->ButtonSave->setText(t("Lang_Public_Save"));
    m_ui->ButtonDel->setText(t("Lang_Public_Del"));
    m_ui->ButtonClose->setText(t("Lang_Public_Close"));
    m_ui->ButtonHelp->setText(t("Lang_Public_Help"));
    m_ui->AdvOfficePager1->setTabText(0, t("Lang_Cal_Basic"));
    m_ui->AdvOfficePager1->setTabText(1, t("Lang_Cal_Analysis"));
    m_ui->AdvOfficePager1->setTabText(2, t("Lang_Locale_EvReview"));
    m_ui->RzToolButton1->setText(t("Lang_Locale_EvRecurrence"));
    m_ui->RzToolbarMain->setAccessibleName(t("Lang_Locale_EvCommands"));
    const std::pair<QLabel*, const char*> labels[] = {
        {m_ui->lbSubject, "Lang_Locale_EvSubject"},     {m_ui->lbLocation, "Lang_Locale_EvLocation"},
        {m_ui->lbLabel, "Lang_Locale_EvLabel"},         {m_ui->lbStartTime, "Lang_Locale_EvStart"},
        {m_ui->lbEndTime, "Lang_Locale_EvEnd"},         {m_ui->lbRecurrence, "Lang_Locale_EvRecurrenceLabel"},
        {m_ui->lbResource, "Lang_Locale_EvResource"},   {m_ui->lbShowTimeAs, "Lang_Locale_EvShowAs"},
        {m_ui->lbInformation, "Lang_Locale_EvConflict"}};
    for (const auto& [label, key] : labels)
        label->setText(t(key));
    m_ui->deStartToday->setText(t("Lang_Locale_EvToday"));
    m_ui->deEndToday->setText(t("Lang_Locale_EvToday"));
    m_ui->cbAllDayEvent->setText(t("Lang_Locale_EvAllDay"));
    m_ui->cbReminder->setText(t("Lang_Locale_EvReminder"));
    m_ui->btnFindTime->setText(t("Lang_Locale_EvFindTime"));
    m_ui->btnOk->setText(t("Lang_Public_Confirm"));
    m_ui->btnCancel->setText(t("Lang_Public_Cancel"));
    m_ui->btnDelete->setText(t("Lang_Public_Del"));
    m_ui->btnRecurrence->setText(t("Lang_Locale_EvRecurrence"));
    // The accessible names are copied from the button texts, so this loop has to stay below the
    // lines that set them.
    for (QPushButton* button : {m_ui->ButtonSaveClose, m_ui->ButtonSave, m_ui->RzToolButton1, m_ui->ButtonDel,
                                m_ui->ButtonClose, m_ui->ButtonHelp})
        button->setAccessibleName(button->text());
    m_ui->TaskContent->setAccessibleName(t("Lang_Locale_EvContent"));
    m_ui->TaskAnalysis->setAccessibleName(m_ui->AdvOfficePager1->tabText(1));
    m_ui->TaskZJ->setAccessibleName(m_ui->AdvOfficePager1->tabText(2));
}

// Each list is cleared before it is filled, so running this again does not double the rows. The
// rows carry meaning: FillControls and ApplyControls translate between them and the item's values.
void TcxSchedulerEventEditorForm::InitControls()
{
    // Reminders are kept by the store and active in this calendar.
    m_ui->pnlReminder->show();
    m_ui->cbReminderMinutesBeforeStart->clear();
    // The rows must keep the order of ReminderText::entries(), since the popup handler selects one
    // by the index from nearestEntry.
    for (const ReminderText::Entry& entry : ReminderText::entries())
        m_ui->cbReminderMinutesBeforeStart->addItem(ReminderText::fromMinutes(entry.minutes), entry.minutes);

    m_ui->icbShowTimeAs->clear();
    const LanguageStrings& l = m_context.language;
    // Row number and state number must stay equal: FillControls selects the row by state, and
    // ApplyControls stores the current row as the state.
    for (int state = 0; state < 4; ++state)
        m_ui->icbShowTimeAs->addItem(showTimeAsPicture(state),
                                     l.text(QStringLiteral("Lang_Locale_ShowAs_%1").arg(state)), state);

    m_ui->icbLabel->clear();
    const QList<SchedulerLabels::Label>& allLabels = SchedulerLabels::all();
    // Rows follow SchedulerLabels::all(), which lets FillControls select by indexOf, while the
    // colour number travels as item data and is what ApplyControls reads back.
    for (qsizetype i = 0; i < allLabels.size(); ++i)
        m_ui->icbLabel->addItem(square(SchedulerLabels::color(allLabels[i].colorValue)),
                                l.text(QStringLiteral("Lang_Locale_Label_%1").arg(i)), allLabels[i].colorValue);
    m_ui->icbLabel->setEnabled(true);

    setWindowTitle(
        l.text(QStringLiteral("Lang_Locale_EvCaption"))
            .arg(m_event.subject.isEmpty() ? l.text(QStringLiteral("Lang_Locale_EvUntitled")) : m_event.subject));
    const std::pair<QLabel*, QWidget*> pairs[] = {
        {m_ui->lbSubject, m_ui->teSubject},   {m_ui->lbLocation, m_ui->teLocation},
        {m_ui->lbLabel, m_ui->icbLabel},      {m_ui->lbStartTime, m_ui->deStart},
        {m_ui->lbEndTime, m_ui->deEnd},       {m_ui->lbShowTimeAs, m_ui->icbShowTimeAs},
        {m_ui->lbResource, m_ui->cbResources}};
    // Accessible names come from the visible labels, so the mnemonic marks are stripped lest a
    // screen reader speak them.
    for (const auto& [label, box] : pairs)
        box->setAccessibleName(withoutAccelerator(label->text()));
    m_ui->teStart->setAccessibleName(l.text(QStringLiteral("Lang_Locale_EvStartTimeOfDay")));
    m_ui->teEnd->setAccessibleName(l.text(QStringLiteral("Lang_Locale_EvEndTimeOfDay")));
    m_ui->cbReminderMinutesBeforeStart->setAccessibleName(l.text(QStringLiteral("Lang_Locale_EvReminderTime")));
    m_ui->lbRecurrencePattern->setAccessibleName(withoutAccelerator(m_ui->lbRecurrence->text()));
    m_ui->btnRecurrence->setEnabled(m_allowRecurrence);
    m_ui->RzToolButton1->setEnabled(m_allowRecurrence);
    m_ui->btnDelete->setEnabled(m_allowDelete);

    // The time boxes read as the calendar shows times.
    m_ui->teStart->setDisplayFormat(ShownDates::timeFormat());
    m_ui->teEnd->setDisplayFormat(ShownDates::timeFormat());
}

void TcxSchedulerEventEditorForm::FillControls()
{
    m_ui->teSubject->setText(m_event.subject);
    m_ui->teLocation->setText(m_event.location);
    m_ui->teSubject->setEnabled(true);
    m_ui->teLocation->setEnabled(true);
    // indexOf compares the colour numbers, that is their RGB values.
    m_ui->icbLabel->setCurrentIndex(SchedulerLabels::indexOf(m_event.labelColor));
    SetTimeControls(m_event.isAllDay(), m_event.start, m_event.finish);
    // A state outside 0 to 3 selects no row. ApplyControls writes a state only for a row of 0 or
    // above, so such a number survives saving.
    m_ui->icbShowTimeAs->setCurrentIndex(m_event.state >= 0 && m_event.state < 4 ? m_event.state : -1);
    m_ui->cbReminder->setChecked(m_event.hasReminder());
    m_ui->cbReminderMinutesBeforeStart->setEditText(ReminderText::fromMinutes(m_event.reminderMinutes));
    // Remembering the text as filled in keeps editingFinished from checking a reminder the user
    // never touched.
    m_checkedReminderText = m_ui->cbReminderMinutesBeforeStart->currentText();
    m_ui->cbReminderMinutesBeforeStart->setEnabled(m_ui->cbReminder->isChecked());

    // An occurrence has no row of its own: it shows the bodies of its series.
    const QString bodyId = m_event.id.trimmed().isEmpty() && m_event.eventType == CalendarEventType::Occurrence
                               ? m_event.parentId.trimmed()
                               : m_event.id.trimmed();
    // A new item has no id, or one of blanks only, and therefore no stored bodies to load.
    if (!bodyId.isEmpty()) {
        if (const std::optional<ItemBodies> stored = m_store.bodies(bodyId)) {
            // A body that cannot be read is kept as stored until the user writes a new one.
            LoadBodies({{m_ui->TaskContent, QString(), m_ui->TaskContent->accessibleName()},
                        {m_ui->TaskAnalysis, QString(), m_ui->AdvOfficePager1->tabText(1)},
                        {m_ui->TaskZJ, QString(), m_ui->AdvOfficePager1->tabText(2)}},
                       {stored->content, stored->analysis, stored->summary}, m_context.prompter);
        }
    }
    m_ui->cbResources->clear();
}

// An all-day item finishes at midnight after its last day, while the end box shows the last day
// itself. An item from 3 May 00:00 to 5 May 00:00 shows 4 May as its end, and ApplyControls adds
// the day back.
void TcxSchedulerEventEditorForm::SetTimeControls(bool allDay, const QDateTime& start, const QDateTime& finish)
{
    // Without the flag, setting the start would make the handlers drag the end along by the old
    // length while the boxes are still half filled.
    m_settingTimes = true;
    m_ui->deStart->setDate(start.date());
    m_ui->teStart->setTime(start.time());
    m_ui->deEnd->setDate(allDay ? finish.date().addDays(-1) : finish.date());
    m_ui->teEnd->setTime(finish.time());
    m_ui->cbAllDayEvent->setChecked(allDay);
    m_settingTimes = false;
    // The length is measured once here, when all the boxes and the all-day tick agree.
    noteDuration();
}

// Handlers that adjust other time boxes check m_settingTimes first, so changes made by code do not
// set off further moves.
void TcxSchedulerEventEditorForm::connectControls()
{
    // Builds the handler for a plain field: the mark tells ApplyControls that the field is to be
    // written, and OnChanged tells the closing code that something is to be saved.
    const auto changed = [this](QObject* control) {
        return [this, control] {
            markEdited(control);
            OnChanged();
        };
    };
    connect(m_ui->teSubject, &QLineEdit::textChanged, this, changed(m_ui->teSubject));
    connect(m_ui->teLocation, &QLineEdit::textChanged, this, changed(m_ui->teLocation));
    connect(m_ui->icbLabel, &QComboBox::currentIndexChanged, this, changed(m_ui->icbLabel));
    connect(m_ui->deEnd, &QDateEdit::dateChanged, this, changed(m_ui->deEnd));
    connect(m_ui->cbReminderMinutesBeforeStart, &QComboBox::editTextChanged, this,
            changed(m_ui->cbReminderMinutesBeforeStart));
    connect(m_ui->meMessage, &QPlainTextEdit::textChanged, this, changed(m_ui->meMessage));
    connect(m_ui->cbResources, &QComboBox::currentIndexChanged, this, changed(m_ui->cbResources));
    connect(m_ui->deStart, &QDateEdit::dateChanged, this, [this] {
        markEdited(m_ui->deStart);
        // StartDateChanged calls OnChanged itself, so either branch records the change once; only
        // a date picked by the user moves the end.
        if (!m_settingTimes)
            StartDateChanged();
        else
            OnChanged();
    });
    for (QTimeEdit* box : {m_ui->teStart, m_ui->teEnd})
        connect(box, &QTimeEdit::timeChanged, this, [this, box] {
            markEdited(box);
            OnEventTimeChanged();
            if (m_settingTimes)
                return;
            // A new start time carries the end with it, while a new end time sets a new length.
            if (box == m_ui->teStart)
                StartTimeChanged();
            else
                noteDuration();
        });
    // This is the second handler on the same signal. Qt calls them in the order they were
    // connected, so the edit is marked before the length is measured.
    connect(m_ui->deEnd, &QDateEdit::dateChanged, this, [this] {
        if (!m_settingTimes)
            noteDuration();
    });
    connect(m_ui->icbShowTimeAs, &QComboBox::currentIndexChanged, this, [this] {
        markEdited(m_ui->icbShowTimeAs);
        OnEventTimeChanged();
    });
    connect(m_ui->cbAllDayEvent, &QCheckBox::toggled, this, [this] {
        markEdited(m_ui->cbAllDayEvent);
        if (!m_settingTimes)
            cbAllDayEventPropertiesChange();
    });
    // The signal is clicked, not toggled, so that setChecked from code does not count as an edit.
    // The all-day box above uses toggled and needs the m_settingTimes check instead.
    connect(m_ui->cbReminder, &QCheckBox::clicked, this, [this] {
        markEdited(m_ui->cbReminder);
        cbReminderClick();
    });
    auto* reminderBox = m_ui->cbReminderMinutesBeforeStart;
    // Qt sends editingFinished both on Enter and when the box loses focus, so the same text can
    // arrive here repeatedly.
    connect(reminderBox->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Focus moving through a message box must not ask about the same text again.
        if (m_ui->cbReminderMinutesBeforeStart->currentText() != m_checkedReminderText)
            cbReminderMinutesBeforeStartPropertiesValidate();
    });
    connect(reminderBox, &ReminderComboBox::aboutToShowPopup, this,
            &TcxSchedulerEventEditorForm::cbReminderMinutesBeforeStartPropertiesPopup);

    // The bodies need no mark of their own in m_edited, because writeBodies writes all three
    // whenever the item is saved.
    for (RichBodyEdit* body : {m_ui->TaskContent, m_ui->TaskAnalysis, m_ui->TaskZJ})
        connect(body, &QTextEdit::textChanged, this, [this] { m_modified = true; });

    // The date is set without m_settingTimes, so the end follows just as it does when the user
    // picks a date.
    connect(m_ui->deStartToday, &QToolButton::clicked, this,
            [this] { m_ui->deStart->setDate(m_context.clock.today()); });
    connect(m_ui->deEndToday, &QToolButton::clicked, this, [this] { m_ui->deEnd->setDate(m_context.clock.today()); });

    connect(m_ui->btnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(m_ui->btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_ui->btnDelete, &QPushButton::clicked, this, &TcxSchedulerEventEditorForm::btnDeleteClick);
    connect(m_ui->btnRecurrence, &QPushButton::clicked, this, &TcxSchedulerEventEditorForm::btnRecurrenceClick);
    connect(m_ui->btnFindTime, &QPushButton::clicked, this, &TcxSchedulerEventEditorForm::btnFindTimeClick);
    // The toolbar presses the hidden buttons, even a disabled one.
    connect(m_ui->ButtonSaveClose, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(m_ui->ButtonClose, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_ui->ButtonDel, &QPushButton::clicked, this, &TcxSchedulerEventEditorForm::btnDeleteClick);
    connect(m_ui->RzToolButton1, &QPushButton::clicked, this, &TcxSchedulerEventEditorForm::btnRecurrenceClick);
    connect(m_ui->ButtonHelp, &QPushButton::clicked, this, &TcxSchedulerEventEditorForm::ButtonHelpClick);
    connect(m_ui->AdvOfficePager1, &QTabWidget::currentChanged, this, [this] { m_formatBar->setCurrentBody(0); });
}

void TcxSchedulerEventEditorForm::markEdited(QObject* control)
{
    m_edited.insert(control);
}

// A change leaves traces in three places, and all must be cleared together: ApplyControls looks at
// the line edits' own flags and at m_edited, the closing code at m_modified.
void TcxSchedulerEventEditorForm::resetModified()
{
    m_ui->teSubject->setModified(false);
    m_ui->teLocation->setModified(false);
    m_edited.clear();
    m_modified = false;
}

void TcxSchedulerEventEditorForm::OnChanged()
{
    m_modified = true;
    CheckOverlap();
}

void TcxSchedulerEventEditorForm::OnEventTimeChanged()
{
    OnChanged();
    CheckOverlap();
}

void TcxSchedulerEventEditorForm::SetReadOnly(bool readOnly)
{
    TcxSchedulerCustomEventEditor::SetReadOnly(readOnly);
    for (QWidget* part : {static_cast<QWidget*>(m_ui->pnlCaption), static_cast<QWidget*>(m_ui->pnlTime),
                          static_cast<QWidget*>(m_ui->pnlReminder), static_cast<QWidget*>(m_ui->pnlShowTimeAs)})
        part->setEnabled(!readOnly);
    for (RichBodyEdit* body : {m_ui->TaskContent, m_ui->TaskAnalysis, m_ui->TaskZJ})
        body->setReadOnly(readOnly);
    // FormCloseQuery takes a disabled OK button as the sign that nothing can be saved, and then
    // lets Cancel close without asking.
    m_ui->btnOk->setEnabled(!readOnly);
    m_ui->btnDelete->setEnabled(m_allowDelete && !readOnly);
}

void TcxSchedulerEventEditorForm::SetAllowDelete(bool allow)
{
    TcxSchedulerCustomEventEditor::SetAllowDelete(allow);
    // Deleting needs both the permission and a writable form. SetReadOnly combines the same two
    // conditions, so neither setter switches the button on against the other.
    m_ui->btnDelete->setEnabled(allow && !isReadOnly());
}

// The recurrence buttons do not depend on the read-only state, because btnRecurrenceClick then
// opens its dialog read-only and ignores the outcome.
void TcxSchedulerEventEditorForm::SetAllowRecurrence(bool allow)
{
    TcxSchedulerCustomEventEditor::SetAllowRecurrence(allow);
    m_ui->btnRecurrence->setEnabled(allow);
    m_ui->RzToolButton1->setEnabled(allow);
}

void TcxSchedulerEventEditorForm::BeforeShow()
{
    // Measured before UpdateLayout puts the description of the rule into the strip, as a long text
    // would otherwise raise the minimum height for good.
    m_recurrenceBaseHeight = m_ui->pnlRecurrenceInfo->sizeHint().height();
    UpdateLayout();
    // The caret starts in the subject.
    m_ui->teSubject->setFocus();
}

void TcxSchedulerEventEditorForm::showEvent(QShowEvent* event)
{
    TcxSchedulerCustomEventEditor::showEvent(event);
    // A form can be shown more than once, for instance after being hidden, but the recurrence
    // dialog may open by itself only the first time.
    if (m_activated)
        return;
    m_activated = true;
    // The zero timer lets this event finish first; the dialog runs its own event loop, which would
    // otherwise start in the middle of showing the form.
    if (m_openRecurrenceAtStart)
        QTimer::singleShot(0, this, &TcxSchedulerEventEditorForm::btnRecurrenceClick);
}

// Shows either the time boxes or the description of the rule, never both. The times are taken from
// m_event, so a caller that changes the item's times must store them there before calling.
void TcxSchedulerEventEditorForm::UpdateLayout()
{
    if (isBuilding())
        return;
    const int kind = m_event.eventType;
    // An occurrence counts as a single item only when it was opened by itself; in series mode it
    // shows the rule, as the pattern does.
    const bool oneAtATime =
        kind == CalendarEventType::Single ||
        ((kind == CalendarEventType::Occurrence || kind == CalendarEventType::ChangedOccurrence) && !m_seriesMode);
    if (oneAtATime) {
        m_ui->pnlTime->show();
        m_ui->pnlRecurrenceInfo->hide();
    } else {
        // An item without a rule of its own is described by the rule kept for its series.
        const QString rule = m_event.rule.isEmpty() ? m_seriesRule : m_event.rule;
        // The label wraps and the strip's layout grows with it beyond its base height.
        m_ui->lbRecurrencePattern->setText(RecurrenceText::describe(rule, m_seriesStart, m_seriesFinish,
                                                                    m_event.isAllDay(), m_context.language.code()));
        m_ui->pnlRecurrenceInfo->setMinimumHeight(m_recurrenceBaseHeight);
        m_ui->pnlRecurrenceInfo->show();
        m_ui->pnlTime->hide();
    }
    // Only the times are refreshed; the dates in the boxes stay as the user left them. The flag
    // keeps the new start time from moving the end.
    m_settingTimes = true;
    m_ui->teStart->setTime(m_event.start.time());
    m_ui->teEnd->setTime(m_event.finish.time());
    m_settingTimes = false;
    const bool timed = !m_ui->cbAllDayEvent->isChecked();
    m_ui->teStart->setVisible(timed);
    m_ui->teEnd->setVisible(timed);
    CheckOverlap();
}

QDateTime TcxSchedulerEventEditorForm::startFromControls() const
{
    return DateText::moment(m_ui->deStart->date(), m_ui->teStart->time());
}

// For an all-day item this is the last day shown, not the moment the item ends, so callers that
// need the real end add a day.
QDateTime TcxSchedulerEventEditorForm::endFromControls() const
{
    return DateText::moment(m_ui->deEnd->date(), m_ui->teEnd->time());
}

// A timed item moves its end by seconds, an all-day item by whole days.
void TcxSchedulerEventEditorForm::StartDateChanged()
{
    OnChanged();
    if (!m_ui->cbAllDayEvent->isChecked()) {
        moveEndWithStart();
        return;
    }
    // The end box shows the last day included, hence the minus one: 172800 seconds are 2 days, so
    // a start moved to 3 May puts 4 May in the end box.
    const qint64 wholeDays = m_durationSecs / kDaySecs;
    m_settingTimes = true;
    m_ui->deEnd->setDate(m_ui->deStart->date().addDays(wholeDays - 1));
    m_settingTimes = false;
    noteDuration();
}

void TcxSchedulerEventEditorForm::StartTimeChanged()
{
    // An all-day item has no visible times, and its end depends on the dates alone.
    if (!m_ui->cbAllDayEvent->isChecked())
        moveEndWithStart();
}

// With a length of 3600 seconds, a start moved to 23:30 gives an end of 00:30 on the next day, so
// both the date and the time box must be set.
void TcxSchedulerEventEditorForm::moveEndWithStart()
{
    // The item keeps its length: the end follows the start, over midnight when it must.
    const QDateTime end = startFromControls().addSecs(m_durationSecs);
    // Between the two calls the end has its new date but its old time; without the flag
    // noteDuration would keep that passing length.
    m_settingTimes = true;
    m_ui->deEnd->setDate(end.date());
    m_ui->teEnd->setTime(end.time());
    m_settingTimes = false;
}

// All-day boxes showing 3 May and 4 May are 86400 seconds apart, and the added day makes 172800. A
// start of 09:00 with an end typed as 08:00 gives -3600, which is dropped, so the next move of the
// start still uses the earlier length. Zero is a valid length.
void TcxSchedulerEventEditorForm::noteDuration()
{
    // An end typed before the start is refused on saving; the length last valid is the one kept.
    const qint64 length =
        startFromControls().secsTo(endFromControls()) + (m_ui->cbAllDayEvent->isChecked() ? kDaySecs : 0);
    if (length >= 0)
        m_durationSecs = length;
}

// Changes the times in m_event and lets UpdateLayout carry them to the time boxes; the dates in
// the boxes are not touched.
void TcxSchedulerEventEditorForm::cbAllDayEventPropertiesChange()
{
    // Must be read before setAllDay, which changes the value it is derived from.
    const int oldDefault = defaultShowTimeAs(m_event.isAllDay());
    const int selected = m_ui->icbShowTimeAs->currentIndex();
    const bool allDay = m_ui->cbAllDayEvent->isChecked();
    m_event.setAllDay(allDay);
    if (allDay) {
        m_event.start = m_event.start.date().startOfDay();
        // An item on 3 May from 09:00 to 10:00 would now finish at 3 May 00:00, which is not after
        // its start, so the finish becomes 4 May 00:00.
        QDateTime finish = m_event.finish.date().startOfDay();
        if (finish <= m_event.start)
            finish = m_event.start.date().addDays(1).startOfDay();
        m_event.finish = finish;
    } else {
        // The former times were lost when the item became all-day, so a timed item starts again
        // from 08:00 to 08:30.
        m_event.start = QDateTime(m_event.start.date(), QTime(8, 0));
        m_event.finish = QDateTime(m_event.finish.date(), QTime(8, 30));
    }
    // The state follows the switch only while it still has the usual value: Busy turns into Free,
    // but a chosen Tentative stays. Changing the row also marks the box as edited, which
    // ApplyControls needs in order to store it.
    if (selected == oldDefault)
        m_ui->icbShowTimeAs->setCurrentIndex(defaultShowTimeAs(allDay));
    m_modified = true;
    UpdateLayout();
    // Comes after UpdateLayout, which has just put the new times into the boxes that are measured
    // here.
    noteDuration();
}

void TcxSchedulerEventEditorForm::cbReminderClick()
{
    m_modified = true;
    m_ui->cbReminderMinutesBeforeStart->setEnabled(m_ui->cbReminder->isChecked());
}

// Returns false and takes the user back to the text when it cannot be read as a length of time.
// Text that can be read is rewritten in its standard wording.
bool TcxSchedulerEventEditorForm::cbReminderMinutesBeforeStartPropertiesValidate()
{
    auto* box = m_ui->cbReminderMinutesBeforeStart;
    const std::optional<qint64> minutes = ReminderText::toMinutes(box->currentText());
    if (!minutes) {
        // Must be noted before the warning: the message box takes the focus, which sends
        // editingFinished again for this same text.
        m_checkedReminderText = box->currentText();
        m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Locale_EvBadNumber")));
        box->setFocus();
        box->lineEdit()->selectAll();
        return false;
    }
    box->setEditText(ReminderText::fromMinutes(*minutes));
    box->lineEdit()->end(false);
    m_checkedReminderText = box->currentText();
    return true;
}

// Text that cannot be read is left alone without a warning, and the list simply opens. Otherwise
// the list opens at the entry nearest to the typed time, which need not be one of the entries.
void TcxSchedulerEventEditorForm::cbReminderMinutesBeforeStartPropertiesPopup()
{
    auto* box = m_ui->cbReminderMinutesBeforeStart;
    const std::optional<qint64> minutes = ReminderText::toMinutes(box->currentText());
    if (!minutes)
        return;
    const QString canonical = ReminderText::fromMinutes(*minutes);
    if (canonical != box->currentText())
        box->setEditText(canonical);
    box->lineEdit()->end(false);
    m_checkedReminderText = canonical;
    box->setPopupRow(ReminderText::nearestEntry(*minutes));
}

// Copies only touched fields, so stored values the controls cannot show are not overwritten. The
// reminder moment is worked out last because it needs the final start and minutes: 15 minutes
// before 09:00 is -900 seconds, so 08:45.
void TcxSchedulerEventEditorForm::ApplyControls()
{
    if (m_ui->teSubject->isModified() || edited(m_ui->teSubject))
        m_event.subject = m_ui->teSubject->text();
    if (m_ui->teLocation->isModified() || edited(m_ui->teLocation))
        m_event.location = m_ui->teLocation->text();
    // In series mode the time boxes are hidden and the times come from the recurrence dialog, so
    // the boxes must not overwrite them.
    if (m_event.eventType == CalendarEventType::Single || !m_seriesMode) {
        const bool allDay = m_ui->cbAllDayEvent->isChecked();
        m_event.start = startFromControls();
        // The reverse of SetTimeControls: an all-day end box showing 4 May is stored as 5 May.
        m_event.finish = endFromControls().addDays(allDay ? 1 : 0);
        if (edited(m_ui->cbAllDayEvent))
            m_event.setAllDay(allDay);
    }
    if (edited(m_ui->icbShowTimeAs) && m_ui->icbShowTimeAs->currentIndex() >= 0)
        m_event.state = m_ui->icbShowTimeAs->currentIndex();
    if (edited(m_ui->icbLabel) && m_ui->icbLabel->currentIndex() >= 0)
        m_event.labelColor = m_ui->icbLabel->currentData().toUInt();
    // isHidden reports only an explicit hide of the panel itself; isVisible would also be false
    // whenever the form is not on screen, and the reminder edits would be skipped.
    if (!m_ui->pnlReminder->isHidden()) {
        if (edited(m_ui->cbReminder))
            m_event.setReminder(m_ui->cbReminder->isChecked());
        if (edited(m_ui->cbReminderMinutesBeforeStart)) {
            // Text that cannot be read leaves the item's former minutes in place.
            if (const auto minutes = ReminderText::toMinutes(m_ui->cbReminderMinutesBeforeStart->currentText()))
                m_event.reminderMinutes = int(*minutes);
        }
    }
    // The reminder is due the same time before a moved start; otherwise a snoozed or dismissed reminder keeps
    // its moment.
    if (m_event.start != m_original.start || m_event.reminderMinutes != m_original.reminderMinutes ||
        (m_event.hasReminder() && !m_original.hasReminder()) || !m_event.reminderDate.isValid())
        m_event.reminderDate = m_event.start.addSecs(-60 * qint64(m_event.reminderMinutes));
    // A fresh id is drawn and told to the store before the item is posted; writeBodies afterwards
    // asks the store for the last saved id to find the row.
    m_newId = TDM::NewGuid();
    m_store.setLastSavedItemId(m_newId);
}

// An untouched occurrence is not written, as it has no row of its own and needs none. A new item
// that is not yet stored is written even when nothing was typed.
bool TcxSchedulerEventEditorForm::nothingToWrite() const
{
    return !m_modified && (m_storedItem || m_original.eventType == CalendarEventType::Occurrence);
}

// Each body may fail to turn into bytes. One failure is enough to skip the post, and noteWrite
// then reports the whole save as failed, so an item is not stored with only some of its bodies.
void TcxSchedulerEventEditorForm::writeBodies()
{
    const std::optional<QByteArray> content = BodyBytes(*m_ui->TaskContent);
    const std::optional<QByteArray> analysis = BodyBytes(*m_ui->TaskAnalysis);
    const std::optional<QByteArray> summary = BodyBytes(*m_ui->TaskZJ);
    // Only the row the item was just posted to takes the bodies; a failed post leaves nothing to fill.
    noteWrite(content && analysis && summary &&
              m_store.postBodies(m_store.lastSavedItemId(), {*content, *analysis, *summary}));
}

// Carries out what the closing result asks for: Rejected undoes, Accepted saves, Abort deletes,
// and other results change nothing. False means the form stays open with what the user typed.
bool TcxSchedulerEventEditorForm::AfterClose(int result)
{
    if (result == QDialog::Rejected) {
        m_event = m_original;
        m_modified = false;
        m_store.reload();
        return true;
    }
    if (result != QDialog::Accepted && result != Abort)
        return true;
    // Checked before the version question, so closing an unchanged item with OK does not ask about
    // another program's changes.
    if (result == QDialog::Accepted && nothingToWrite())
        return true;
    if (result == QDialog::Accepted) {
        // Asked only when saving, not when deleting. Keeping one's own version goes on to the
        // write, and going back leaves the form open.
        switch (m_version.ask(m_context.dm, m_context.prompter,
                              TPF::NamedQuestion(m_context.language.text(QStringLiteral("Lang_Hint_ChangedElsewhere")),
                                                 m_ui->teSubject->text()))) {
        case RowVersion::Keep::Mine:
            break;
        case RowVersion::Keep::Back:
            return false;
        case RowVersion::Keep::Theirs:
            // Closes as Cancel does: the other program's version stays and shows.
            m_event = m_original;
            m_modified = false;
            m_store.reload();
            return true;
        }
    }
    // Saving and deleting work on m_event, so the typed state is kept aside to be put back if the
    // write fails and the user tries again.
    const CalendarItem typed = m_event;
    // A failed attempt leaves this set while the form stays open, so each new attempt has to clear
    // it.
    m_writeFailed = false;
    bool ok = false;
    {
        // The item, its series' rows and its bodies are written together or not at all.
        TDM::Transaction work(m_context.dm);
        if (result == QDialog::Accepted) {
            SaveItem();
            // The bodies go to the row the item was saved in, so they can only follow a successful
            // SaveItem.
            if (!m_writeFailed)
                writeBodies();
        } else {
            DeleteItem();
        }
        // After a failure commit is not called, and the transaction ends uncommitted at the
        // closing brace, before the reload and the warning below.
        ok = !m_writeFailed && work.commit();
    }
    if (ok)
        return true;
    // Read before the reload, which uses the store again and could replace the error.
    const QString reason = m_context.dm.lastError().isEmpty() ? m_store.lastError() : m_context.dm.lastError();
    m_written = false;
    m_event = typed;
    m_store.reload();
    m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Hint_SaveErr")) + u'\n' +
                               m_context.language
                                   .text(result == Abort ? QStringLiteral("Lang_Locale_EvNotDeleted")
                                                         : QStringLiteral("Lang_Locale_EvNotSaved"))
                                   .arg(reason.isEmpty() ? QStringLiteral("unknown error") : reason));
    return false;
}

// The result can be changed on the way: answering Yes to the save question turns Rejected into
// Accepted, and a refused close becomes NoResult. An unmodified item passes without a question.
bool TcxSchedulerEventEditorForm::FormCloseQuery(int& result)
{
    bool mayClose = result == QDialog::Accepted || !m_modified;
    if (!mayClose && result == QDialog::Rejected && !m_ui->btnOk->isEnabled())
        mayClose = true;
    if (!mayClose) {
        Prompter& prompter = m_context.prompter;
        if (result == Abort) {
            // btnDeleteClick may have asked already, and the user should not have to confirm the
            // same deletion twice.
            mayClose = m_deleteAsked || prompter.confirmDelete(TPF::NamedQuestion(
                                            m_context.language.text(QStringLiteral("Lang_Locale_EvDeleteChanged")),
                                            m_ui->teSubject->text())) == Prompter::Answer::Yes;
        } else if (result == QDialog::Rejected) {
            const Prompter::Answer answer =
                prompter.askYesNoCancel(m_context.language.text(QStringLiteral("Lang_Locale_EvAskSave")));
            mayClose = answer != Prompter::Answer::Cancel;
            // A series made single again loses its exceptions on saving (PostItem).
            if (answer == Prompter::Answer::Yes)
                result = QDialog::Accepted;
        }
        if (!mayClose)
            result = NoResult;
    }
    // Stands after the questions so that a save chosen there is checked like one made with OK.
    if (result == QDialog::Accepted)
        mayClose = CheckTimeOrder();
    return mayClose;
}

bool TcxSchedulerEventEditorForm::CheckTimeOrder()
{
    // Seconds are dropped because they should not decide the order: a start of 09:00:40 and an end
    // of 09:00:10 count as the same minute and pass, as does an item of no length.
    const auto toMinute = [](const QDateTime& when) {
        return QDateTime(when.date(), QTime(when.time().hour(), when.time().minute()));
    };
    if (toMinute(endFromControls()) < toMinute(startFromControls())) {
        m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Locale_EvEndBeforeStart")));
        // The end box is hidden while a series is shown, and a hidden or disabled box cannot take
        // the focus.
        if (m_ui->deEnd->isEnabled() && m_ui->deEnd->isVisible())
            m_ui->deEnd->setFocus();
        return false;
    }
    return true;
}

// Hands the item's times and rule to the recurrence dialog and takes back one of three outcomes: a
// rule to keep, the rule removed, or nothing. m_event and the m_series fields are updated
// together, because UpdateLayout describes the rule from both.
void TcxSchedulerEventEditorForm::btnRecurrenceClick()
{
    // A recurring item may be a single occurrence, so the dialog gets the start and finish of the
    // series; any other item is taken as it stands in the boxes.
    if (m_event.isRecurring()) {
        m_event.start = m_seriesStart;
        m_event.finish = m_seriesFinish;
    } else {
        const bool allDay = m_ui->cbAllDayEvent->isChecked();
        m_event.setAllDay(allDay);
        m_event.start = startFromControls();
        m_event.finish = endFromControls().addDays(allDay ? 1 : 0);
    }
    m_event.rule = m_seriesRule;

    SchedulerRecurrenceDialog dialog(this);
    dialog.setRecurrence(m_event.rule, m_event.start, m_event.finish, m_event.isAllDay());
    dialog.setReadOnly(isReadOnly());
    // Without exceptions nothing can be lost, so the dialog is left to change the rule without
    // asking.
    if (m_seriesHasExceptions)
        dialog.setConfirmChange([this] {
            return m_context.prompter.askYesNo(QStringLiteral(
                       "Any exceptions associated with this recurring event will be lost. Is this OK?")) ==
                   Prompter::Answer::Yes;
        });
    const int outcome = dialog.exec();
    // Must be read before the branches below, which can turn the item into a single one.
    const bool hadSeries = !seriesPatternId().isEmpty();
    if (outcome == QDialog::Accepted && !isReadOnly()) {
        m_event.rule = dialog.rule();
        m_event.setAllDay(dialog.allDay());
        m_event.start = dialog.start();
        m_event.finish = dialog.finish();
        // Only a single item becomes a pattern here; an item that already recurs keeps its type.
        if (m_event.eventType == CalendarEventType::Single)
            m_event.eventType = CalendarEventType::Pattern;
        SetTimeControls(m_event.isAllDay(), m_event.start, m_event.finish);
        m_seriesStart = m_event.start;
        m_seriesFinish = m_event.finish;
        m_seriesRule = m_event.rule;
        // OK on the rule as it was keeps the series' exceptions and changed occurrences.
        if (dialog.changed()) {
            m_recurrenceChanged = true;
            // The user has agreed to lose the exceptions, so opening the dialog again must not ask
            // once more.
            m_seriesHasExceptions = false;
        }
        m_seriesMode = true;
    } else {
        if (outcome == SchedulerRecurrenceDialog::Removed && !isReadOnly()) {
            m_event.eventType = CalendarEventType::Single;
            m_event.rule.clear();
            m_seriesRule.clear();
            m_seriesMode = false;
            SetTimeControls(m_event.isAllDay(), m_event.start, m_event.finish);
        }
        // Turning a series back into a single item counts as a change of recurrence too, and a
        // change noted earlier is kept.
        m_recurrenceChanged = m_recurrenceChanged || (hadSeries && !m_event.isRecurring());
    }
    // Edits made before the dialog still count, while a read-only form never ends up modified
    // here.
    m_modified = !isReadOnly() && (m_modified || dialog.changed());
    UpdateLayout();
}

// Asks what fits the item, then closes with Abort, which AfterClose carries out as a deletion. One
// occurrence opened by itself offers the choice between it and its series; a series, or a stored
// item without changes, gets a plain confirmation. For a modified item outside series mode the
// confirmation is left to FormCloseQuery.
void TcxSchedulerEventEditorForm::btnDeleteClick()
{
    // An earlier press may have been confirmed and the form still be open, for instance after a
    // failed delete, so the old answer must not count again.
    m_deleteAsked = false;
    Prompter& prompter = m_context.prompter;
    // The questions name the item by the subject it was opened with, not by what has been typed
    // since.
    const QString& subject = m_original.subject;
    if (m_original.hasPattern() && m_event.isRecurring() && !m_seriesMode) {
        const auto choice =
            RecurringChoiceDialog::ask(RecurringChoiceDialog::Purpose::Delete, subject, m_context.language, this);
        if (choice == RecurringChoiceDialog::Choice::Cancelled)
            return;
        m_deleteSeries = choice == RecurringChoiceDialog::Choice::Series;
    } else if (!seriesPatternId().isEmpty() && m_seriesMode) {
        if (prompter.confirmDelete(CalendarEditing::deleteSeriesQuestion(subject)) != Prompter::Answer::Yes)
            return;
        m_deleteSeries = true;
        m_deleteAsked = true;
    } else if (m_storedItem && !m_modified) {
        if (prompter.confirmDelete(CalendarEditing::deleteItemQuestion(m_context, subject)) != Prompter::Answer::Yes)
            return;
        m_deleteAsked = true;
    }
    done(Abort);
}

void TcxSchedulerEventEditorForm::btnFindTimeClick()
{
    // Items may overlap in this calendar, so every time is free and the conflict strip never shows.
    m_ui->pnlInformation->hide();
}

void TcxSchedulerEventEditorForm::ButtonHelpClick()
{
    m_context.pf.ShowHelpTopic(HelpTopic::CalendarEvent);
}
