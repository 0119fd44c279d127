/*
 * Edits one plan in a dialog: title, state, a date that fixes the period, three rich text bodies
 * and a tab of tasks. loadPlan fills the controls from a stored row, and SavePlan checks the row's
 * version, gathers the controls into a Plan and writes it. Changes by the user reach m_modified
 * through markModified, which does nothing while a LoadingGuard lives; closing, deleting and the
 * page button go by that mark. The period is worked out when the window is shown, so a plan is to
 * be loaded before that.
 */
#include "plans/PlanFormMod.h"

#include "plans/PlanTasksPanel.h"
#include "ui_PlanFormMod.h"
#include "widgets/pictures/Pictures.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/plans/PlanStore.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "core/storage/UserSettings.h"
#include "core/templates/TemplateStore.h"
#include "plans/PlanPage.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"
#include "templates/TemplatePlaces.h"
#include "widgets/keyboard/EditorKeys.h"
#include "widgets/richedit/RichBodyField.h"
#include "widgets/richedit/RichFormatBar.h"
#include "widgets/richedit/RichMenuBar.h"

#include <QShowEvent>
#include <QStyle>

namespace {
// Marks the program's own filling of controls, which is no edit of the user.
class LoadingGuard final
{
public:
    // A depth is counted instead of a flag being set, so guards can nest: the constructor raises
    // it to 1, FillPlanStates to 2, and edits count again only at 0.
    explicit LoadingGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~LoadingGuard() { --m_depth; }
    // A copy would lower the depth twice for a single raise.
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

TPlanAllForm::TPlanAllForm(AppContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_ui(std::make_unique<Ui::TPlanAllForm>())
{
    // Held to the end of the constructor, so that nothing filled in here counts as an edit.
    const LoadingGuard loading(m_loading);
    m_ui->setupUi(this);
    resize(660, 516);

    m_ui->ButtonSaveClose->setIcon(Pictures::icon(QStringLiteral("dialog-ok-apply")));
    m_ui->ButtonSave->setIcon(Pictures::icon(QStringLiteral("document-save")));
    m_ui->ButtonDel->setIcon(Pictures::icon(QStringLiteral("edit-delete")));
    m_ui->ButtonClose->setIcon(Pictures::icon(QStringLiteral("window-close")));
    m_ui->ButtonHelp->setIcon(Pictures::icon(QStringLiteral("help-contents")));

    m_formatBar = new RichFormatBar(RichFormatBar::Kind::RecordEditor, context.pf.actionListRichEdit(), this);
    m_formatBar->setObjectName(QStringLiteral("RzToolbarTools"));
    m_formatBar->setAccessibleName(QStringLiteral("Formatting"));
    m_ui->formatBarPlace->addWidget(m_formatBar);
    m_formatBar->bindBody(m_ui->PlanContent, 1);
    m_formatBar->bindBody(m_ui->PlanContent2, 2);
    m_formatBar->bindBody(m_ui->PlanZJ, 3);
    RichMenuBar::install(*this, context.pf.actionListRichEdit(), context.language);
    m_formatBar->DisableFormatting();

    // The page goes behind those of the form, so the tab indexes 0 to 2 used in SetPlanCaptions
    // stay valid.
    m_tasksPanel = new PlanTasksPanel(context, this);
    m_ui->AdvOfficePager1->addTab(m_tasksPanel, context.language.text(QStringLiteral("Lang_Links_Tasks")));

    connect(m_ui->ButtonSave, &QToolButton::clicked, this, &TPlanAllForm::ButtonSaveClick);
    connect(m_ui->ButtonSaveClose, &QToolButton::clicked, this, &TPlanAllForm::ButtonSaveCloseClick);
    connect(m_ui->ButtonDel, &QToolButton::clicked, this, &TPlanAllForm::ButtonDelClick);
    connect(m_ui->ButtonClose, &QToolButton::clicked, this, &TPlanAllForm::ButtonCloseClick);
    connect(m_ui->ButtonHelp, &QToolButton::clicked, this, [this] { m_context.pf.ShowHelpTopic(HelpTopic::PlanEdit); });
    // 0 is none of the body numbers bound above, which run from 1 to 3.
    connect(m_ui->AdvOfficePager1, &QTabWidget::currentChanged, this, [this] { m_formatBar->setCurrentBody(0); });
    auto* pageButton = new QToolButton(this);
    pageButton->setObjectName(QStringLiteral("ButtonPlanPage"));
    pageButton->setAutoRaise(true);
    pageButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pageButton->setIcon(Pictures::icon(QStringLiteral("document-print-preview")));
    pageButton->setText(context.language.text(QStringLiteral("Lang_Review_MnuPage")));
    pageButton->setAccessibleName(pageButton->text());
    // Inserting at the index of ButtonHelp puts the new button directly before it.
    m_ui->toolbarLayout->insertWidget(m_ui->toolbarLayout->indexOf(m_ui->ButtonHelp), pageButton);
    // The page shows the plan as stored: a plan never saved or changed since is saved first.
    connect(pageButton, &QToolButton::clicked, this, [this] {
        if ((m_planId.isEmpty() || isModified()) && !SavePlan())
            return;
        // For a new plan SavePlan has just filled m_planId, so there is a row id to pass on.
        TPlanPageForm::execute(m_context, m_planId.toLongLong(), this);
    });
    // The setDate call in showEvent lands here too: the period follows the date, but the guard
    // held there keeps the mark unset.
    connect(m_ui->PlanDatetimePick, &QDateEdit::dateChanged, this, [this](QDate date) {
        ComputePlanPeriod(date);
        markModified();
    });
    // Every edit counts, so that closing never drops one silently.
    connect(m_ui->PlanTitle, &QLineEdit::textChanged, this, &TPlanAllForm::markModified);
    // Not held back by the guard, so the title set by loadPlan also reaches the window caption.
    connect(m_ui->PlanTitle, &QLineEdit::textChanged, this, &TPlanAllForm::showTitle);
    connect(m_ui->PlanStatus, &QComboBox::currentIndexChanged, this, &TPlanAllForm::markModified);
    for (RichBodyEdit* body : {m_ui->PlanContent, m_ui->PlanContent2, m_ui->PlanZJ})
        connect(body, &QTextEdit::textChanged, this, &TPlanAllForm::markModified);

    SetPlanCaptions();
    // The states have to be listed before loadPlan runs, because it accepts a stored code only if
    // it is below the number of entries.
    FillPlanStates();
    LoadPlanTemplates();
    EditorKeys::install(*this,
                        {[this] { ButtonSaveClick(); }, [this] { m_context.pf.ShowHelpTopic(HelpTopic::PlanEdit); }});
    // The caret starts in the title.
    m_ui->PlanTitle->setFocus();
}

// Defined here, where the ui header makes Ui::TPlanAllForm complete: the unique_ptr needs the
// whole type to delete it.
TPlanAllForm::~TPlanAllForm() = default;

// The window names the plan it edits, so that it can be told apart from other windows.
void TPlanAllForm::showTitle()
{
    const LanguageStrings& l = m_context.language;
    const QString title = m_ui->PlanTitle->text().trimmed();
    setWindowTitle(l.text(QStringLiteral("Lang_Plan_EditorCaption"))
                       .arg(title.isEmpty() ? l.text(QStringLiteral("Lang_Locale_EvUntitled")) : title));
}

void TPlanAllForm::SetPlanCaptions()
{
    const LanguageStrings& lang = m_context.language;
    auto text = [&lang](const char* key) { return lang.text(QLatin1String(key)); };
    showTitle();
    m_ui->ButtonSaveClose->setText(text("Lang_Public_SaveClose"));
    m_ui->ButtonSave->setText(text("Lang_Public_Save"));
    m_ui->ButtonDel->setText(text("Lang_Public_Del"));
    m_ui->ButtonClose->setText(text("Lang_Public_Close"));
    m_ui->ButtonHelp->setText(text("Lang_Public_Help"));
    m_ui->AdvOfficePager1->setTabText(0, text("Lang_Plan_Basic"));
    m_ui->AdvOfficePager1->setTabText(1, text("Lang_Plan_capability"));
    m_ui->AdvOfficePager1->setTabText(2, text("Lang_Plan_PlanZJ"));
    m_ui->LabelPlanDate->setText(text("Lang_Plan_PlanDate"));
    m_ui->LabelState->setText(text("Lang_Plan_State"));
    m_ui->LabelTitle->setText(text("Lang_Plan_Title"));
    m_ui->LabelMainPlan->setText(text("Lang_Plan_MainPlan"));
    for (QToolButton* button :
         {m_ui->ButtonSaveClose, m_ui->ButtonSave, m_ui->ButtonDel, m_ui->ButtonClose, m_ui->ButtonHelp})
        button->setAccessibleName(button->text());
    // These names are read from the labels, so the label texts have to be set first.
    m_ui->PlanDatetimePick->setAccessibleName(m_ui->LabelPlanDate->text());
    m_ui->PlanStatus->setAccessibleName(m_ui->LabelState->text());
    m_ui->PlanTitle->setAccessibleName(m_ui->LabelTitle->text());
    m_ui->PlanContent->setAccessibleName(m_ui->LabelMainPlan->text());
    m_ui->PlanContent2->setAccessibleName(text("Lang_Plan_capability"));
    m_ui->PlanZJ->setAccessibleName(text("Lang_Plan_PlanZJ"));
}

void TPlanAllForm::FillPlanStates()
{
    const LoadingGuard loading(m_loading);
    m_ui->PlanStatus->clear();
    // List index and stored code are the same number, 0 to 3, and loadPlan and SavePlan rely on
    // that. Code 2, for example, shows Lang_Plan_State_2 at index 2.
    for (int code = 0; code < 4; ++code)
        m_ui->PlanStatus->addItem(m_context.language.text(QStringLiteral("Lang_Plan_State_%1").arg(code)), code);
    m_ui->PlanStatus->setCurrentIndex(1);
    m_period = PlanPeriod{};
}

QString TPlanAllForm::kindName() const
{
    // Kinds count from 1 and the captions from 0: kind 2 takes item 1, Lang_Plan_YearModule. An
    // unknown kind gives an empty name.
    return PlanKind::isKnown(m_kind) ? m_context.language.planKindCaptions().value(m_kind - 1) : QString();
}

void TPlanAllForm::ComputePlanPeriod(const QDate& date)
{
    // The leading :: reaches the free function; the bare name would find this method, which takes
    // only a date.
    m_period = ::ComputePlanPeriod(m_kind, date, kindName());
    m_ui->PlanTimeDis->setText(m_period.line);
    showPlanTasks();
    // setText leaves the cursor at the end, and a long line would then show its tail instead of
    // its start.
    m_ui->PlanTimeDis->setCursorPosition(0);
}

void TPlanAllForm::showPlanTasks()
{
    bool saved = false;
    // A plan not saved yet has an empty id, which does not convert, so the panel gets -1 together
    // with the period.
    const qint64 id = m_planId.toLongLong(&saved);
    m_tasksPanel->setPlan(saved ? id : -1, m_period);
}

void TPlanAllForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window system also sends show events, for instance when a minimized window comes back.
    // Going on then would set the picker to m_planDate again and lose a date the user has picked
    // since.
    if (event->spontaneous())
        return;
    const LoadingGuard loading(m_loading);
    const bool life = m_kind == PlanKind::Life;
    // A plan whose row holds no usable date is shown for today.
    if (!life && !m_planDate.isValid())
        m_planDate = m_context.clock.today();
    m_ui->PlanDatetimePick->setVisible(!life);
    // Called directly because dateChanged cannot be relied on here: setDate is skipped for a life
    // plan and emits nothing when the picker already holds that date.
    ComputePlanPeriod(m_planDate);
    if (!life)
        m_ui->PlanDatetimePick->setDate(m_planDate);
}

void TPlanAllForm::markModified()
{
    // Controls send the same signals for text set by the program as for typing; the depth alone
    // tells them apart.
    if (m_loading == 0)
        m_modified = QStringLiteral("1");
}

// Takes exactly "True" or "False"; any other text leaves the mark as it was. The mark itself is
// kept as "1" or "0".
void TPlanAllForm::SetPlanModified(const QString& value)
{
    if (value == QLatin1String("True"))
        m_modified = QStringLiteral("1");
    else if (value == QLatin1String("False"))
        m_modified = QStringLiteral("0");
}

// Both failures, an id that is no number and a row that is not found, return before anything is
// changed, so the editor then keeps what it showed.
bool TPlanAllForm::loadPlan(const QString& planId)
{
    bool numeric = false;
    const qint64 id = planId.trimmed().toLongLong(&numeric);
    if (!numeric)
        return false;
    PlanStore store(m_context.dm);
    const std::optional<Plan> plan = store.load(id);
    if (!plan)
        return false;
    const LoadingGuard loading(m_loading);
    m_kind = plan->kind;
    if (m_kind != PlanKind::Life)
        m_planDate = plan->planDate;
    m_planId = QString::number(plan->id);
    // SavePlan asks this version whether the row was changed elsewhere in the meantime.
    m_version = store.version(id);
    // The stored period serves until showEvent works it out from kind and date. It and m_planId
    // have to be set before showPlanTasks, which passes both on.
    m_period.first = plan->first;
    m_period.last = plan->last;
    showPlanTasks();
    m_ui->PlanTitle->setText(plan->title);
    const QString& status = plan->status;
    bool known = false;
    const int code = status.trimmed().toInt(&known);
    // With four states listed, " 2 " selects index 2, while "7", "-1" or "abc" selects none.
    if (known && code >= 0 && code < m_ui->PlanStatus->count()) {
        m_ui->PlanStatus->setCurrentIndex(code);
    } else {
        // A state the program does not know is kept as it is unless the user picks one.
        m_ui->PlanStatus->setCurrentIndex(-1);
        // SavePlan writes this text back as long as the index is still -1.
        m_storedStatus = status;
    }
    // A body that cannot be read is kept as stored until the user writes a new one.
    const LanguageStrings& lang = m_context.language;
    // Fields and stored bodies are matched by position, so both lists have to keep the same order.
    LoadBodies({{m_ui->PlanContent, QString(), lang.text(QStringLiteral("Lang_Plan_MainPlan"))},
                {m_ui->PlanContent2, QString(), lang.text(QStringLiteral("Lang_Plan_capability"))},
                {m_ui->PlanZJ, QString(), lang.text(QStringLiteral("Lang_Plan_PlanZJ"))}},
               {plan->main, plan->capability, plan->summary}, m_context.prompter);
    return true;
}

void TPlanAllForm::LoadPlanTemplates()
{
    // The kind serves as an index below: without this check a kind of 0 would become a huge number
    // in the cast.
    if (!PlanKind::isKnown(m_kind))
        return;
    const LoadingGuard loading(m_loading);
    const auto& ids = m_context.settings.snapshot().planKinds[static_cast<std::size_t>(m_kind - 1)].modules;
    const std::array<RichBodyEdit*, 3> bodies{m_ui->PlanContent, m_ui->PlanContent2, m_ui->PlanZJ};
    // The places of the three plan bodies start at index 6: PlanContent takes UsePlaces[6],
    // PlanContent2 UsePlaces[7] and PlanZJ UsePlaces[8].
    for (std::size_t i = 0; i < bodies.size(); ++i)
        LoadPlaceTemplate(m_context.dm, ids[i], UsePlaces[6 + i], m_context.language.code(), *bodies[i]);
}

// False means nothing was saved and the edits are still marked, so callers must keep the window
// open. True means the editor needs no further save, which includes the case where the other
// program's version was kept and nothing was written.
bool TPlanAllForm::SavePlan()
{
    const LanguageStrings& lang = m_context.language;
    const QString id = m_planId.trimmed();
    const QString title = m_ui->PlanTitle->text().trimmed();
    if (title.isEmpty()) {
        m_context.prompter.information(lang.text(QStringLiteral("Lang_Hint_NeedInput")));
        return false;
    }
    // Asked before the controls are gathered, since the answer decides whether there is anything
    // to write.
    switch (m_version.ask(m_context.dm, m_context.prompter,
                          TPF::NamedQuestion(lang.text(QStringLiteral("Lang_Hint_ChangedElsewhere")), title))) {
    case RowVersion::Keep::Mine:
        break;
    case RowVersion::Keep::Back:
        return false;
    case RowVersion::Keep::Theirs:
        // The editor shows what the other program wrote; a plan it deleted leaves nothing to show.
        loadPlan(id);
        // The guard in loadPlan only stops new marks; the mark of the edits just given up has to
        // be cleared here.
        m_modified = QStringLiteral("0");
        SignalPlanList();
        return true;
    }
    Plan plan;
    // The empty id of a new plan converts to 0; after the save, plan.id holds the id of the added
    // row.
    plan.id = id.toLongLong();
    plan.kind = m_kind;
    plan.planDate = m_ui->PlanDatetimePick->date();
    plan.first = m_period.first;
    plan.last = m_period.last;
    plan.title = title;
    const int state = m_ui->PlanStatus->currentIndex();
    plan.status = state >= 0 ? QString::number(state) : m_storedStatus;
    const std::optional<QByteArray> main = BodyBytes(*m_ui->PlanContent);
    const std::optional<QByteArray> capability = BodyBytes(*m_ui->PlanContent2);
    const std::optional<QByteArray> summary = BodyBytes(*m_ui->PlanZJ);
    PlanStore store(m_context.dm);
    // A body without bytes stops the save before the store is touched, so no plan is written with
    // one body missing.
    bool ok = main && capability && summary;
    if (ok) {
        plan.main = *main;
        plan.capability = *capability;
        plan.summary = *summary;
        // The row and its three bodies are one write: all of it lasts or none.
        ok = store.save(plan, m_context.clock.today());
    }
    const qint64 rowId = plan.id;
    if (!ok) {
        m_context.prompter.warning(lang.text(QStringLiteral("Lang_Hint_SaveErr")) + QStringLiteral(":PlanModAll 022"));
        return false;
    }
    // A later save of a new plan updates the row this one added.
    if (id.isEmpty()) {
        m_planId = QString::number(rowId);
        showPlanTasks();
    }
    // Without a fresh version, the next save would take this very write for a change made
    // elsewhere.
    m_version = store.version(rowId);
    m_modified = QStringLiteral("0");
    SignalPlanList();
    return true;
}

void TPlanAllForm::SignalPlanList()
{
    Q_EMIT PlanListRefresh();
}

void TPlanAllForm::finish()
{
    // Goes through done because reject leads back to ButtonCloseClick.
    done(QDialog::Accepted);
}

void TPlanAllForm::ButtonSaveClick()
{
    // The window stays open whether or not the save worked, so the result is not needed.
    SavePlan();
}

void TPlanAllForm::ButtonSaveCloseClick()
{
    if (!SavePlan())
        return;
    finish();
    SignalPlanList();
}

void TPlanAllForm::ButtonDelClick()
{
    const LanguageStrings& lang = m_context.language;
    // A new plan that was never touched has no row and no edits to lose, so it closes without a
    // question.
    if (!isModified() && m_planId.isEmpty()) {
        SignalPlanList();
        finish();
        return;
    }
    if (m_context.prompter.confirmDelete(
            TPF::NamedQuestion(lang.text(QStringLiteral("Lang_Hint_DelOrNot")), m_ui->PlanTitle->text().trimmed())) !=
        Prompter::Answer::Yes) {
        m_context.prompter.information(QStringLiteral("Not delete!"));
        return;
    }
    bool numeric = false;
    const qint64 id = m_planId.toLongLong(&numeric);
    // A plan typed but never saved has no row to remove; once the user has confirmed, the window
    // just closes.
    if (numeric) {
        switch (PlanStore(m_context.dm).remove(id)) {
        case PlanStore::Removed::Yes:
            break;
        case PlanStore::Removed::Gone:
            // The plan was deleted elsewhere meanwhile: nothing is left to keep open.
            m_context.prompter.warning(lang.text(QStringLiteral("Lang_Hint_SaveErr")) +
                                       QStringLiteral(":PlanModAll 011"));
            break;
        case PlanStore::Removed::Failed:
            // The plan is still there: the window stays open with what was typed.
            m_context.prompter.warning(lang.text(QStringLiteral("Lang_Hint_SaveErr")) +
                                       QStringLiteral(":PlanModAll 012"));
            return;
        }
        m_modified = QStringLiteral("0");
    }
    SignalPlanList();
    finish();
}

void TPlanAllForm::ButtonCloseClick()
{
    if (isModified()) {
        switch (m_context.prompter.askYesNoCancel(QStringLiteral("Save Changes?"))) {
        case Prompter::Answer::Cancel:
            return;
        case Prompter::Answer::Yes:
            // The result shows in the mark: a save that did not happen leaves it set, and the
            // check below keeps the window open.
            SavePlan();
            break;
        case Prompter::Answer::No:
            // Giving up the edits clears the mark, which lets the check below pass.
            m_modified = QStringLiteral("0");
            break;
        }
    }
    if (isModified())
        return;
    SignalPlanList();
    finish();
}

// QDialog calls this for Escape and for the window's close button, so those ask about unsaved
// edits just as ButtonClose does.
void TPlanAllForm::reject()
{
    ButtonCloseClick();
}
