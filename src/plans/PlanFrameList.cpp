/*
 * Keeps the grouped list of plans beside a filter tree and a calendar, and opens, creates and
 * deletes plans from it. ApplyPlanFilter turns the checked nodes into flags, and BuildPlanList
 * turns those flags and the chosen date into one SQL statement, hands the rows to the model and
 * then adds progress, sort order and group layout. A date change reuses the flags of the last
 * apply. Task and plan link events bypass that path and update the progress figures alone.
 * attachFilter must run before BuildPlanCheckTree, which does nothing without a tree, and
 * InitPlanList supplies the captions that the constructor leaves empty.
 */
#include "plans/PlanFrameList.h"
#include "plans/PlanEditing.h"

#include "ui_PlanFrameList.h"
#include "widgets/pictures/Pictures.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/plans/PlanLinks.h"
#include "core/plans/PlanPeriod.h"
#include "core/plans/PlanStore.h"
#include "core/storage/FDataModule.h"
#include "core/storage/IniFile.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"
#include "plans/PlanFormMod.h"
#include "plans/PlanListModel.h"
#include "plans/PlanPage.h"
#include "shared/AppContext.h"
#include "shared/PublicFunc.h"
#include "widgets/progress/ProgressBarDelegate.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QMenu>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <utility>

namespace {
constexpr int EntryRole = Qt::UserRole; // filter tree: entry number in the plan filter list
constexpr int HeaderHeight = 25;

// A stored number that is neither CheckChecked nor CheckPartly counts as unchecked, so an odd
// value in the settings still gives a valid state.
Qt::CheckState toQt(int stored)
{
    return stored == CheckChecked ? Qt::Checked : stored == CheckPartly ? Qt::PartiallyChecked : Qt::Unchecked;
}

// The inverse of toQt; ApplyPlanFilter writes the result to the settings file as decimal text.
int fromQt(Qt::CheckState state)
{
    return state == Qt::Checked ? CheckChecked : state == Qt::PartiallyChecked ? CheckPartly : CheckUnchecked;
}

} // namespace

// The plan date starts as today by the context's clock and stays so until a calendar selection
// replaces it.
TFraPlanList::TFraPlanList(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_ui(std::make_unique<Ui::TFraPlanList>()), m_planDate(context.clock.today())
{
    m_ui->setupUi(this);
    m_model = new PlanListModel(this);
    QTreeView* list = m_ui->AdvOutlookList1;
    list->setModel(m_model);
    QHeaderView* header = list->header();
    header->setFixedHeight(HeaderHeight);
    header->setSectionsMovable(false);
    // A click on a column head orders the plans of each group by it; a second click reverses the order.
    header->setSectionsClickable(true);
    // The indicator doubles as the record of whether the user chose an order: while it is hidden,
    // BuildPlanList leaves the rows in the order the model gives them.
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        // The group column goes back to the stored order.
        if (column < PlanListModel::ColTitle) {
            // The indicator has to be hidden before the rebuild, because BuildPlanList sorts again
            // whenever it is shown.
            header->setSortIndicatorShown(false);
            BuildPlanList();
            return;
        }
        // Once the order shows, the header itself turns it round at a second click on the same column.
        if (!header->isSortIndicatorShown()) {
            header->setSortIndicatorShown(true);
            // The order is set explicitly because the header may still hold an earlier one: after
            // title descending and a click on the group column, the next click on title starts
            // ascending again.
            header->setSortIndicator(column, Qt::AscendingOrder);
        }
        m_model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    });
    // The group column only holds the expand marks and the group rows, which span the whole row.
    list->setColumnWidth(PlanListModel::ColGroup, 24);
    // The two hidden columns still carry data: opening a plan reads its kind and PlanID from them,
    // and deleting or showing its page reads the PlanID.
    list->setColumnHidden(PlanListModel::ColKind, true);
    list->setColumnHidden(PlanListModel::ColPlanID, true);
    list->setColumnWidth(PlanListModel::ColTitle, 290);
    list->setColumnWidth(PlanListModel::ColState, 80);
    list->setColumnWidth(PlanListModel::ColStart, 100);
    list->setColumnWidth(PlanListModel::ColEnd, 100);
    list->setColumnWidth(PlanListModel::ColProgress, 120);
    // A view does not take ownership of its delegate, so the list is passed as the parent that
    // deletes it.
    list->setItemDelegateForColumn(PlanListModel::ColProgress, new ProgressBarDelegate(list));
    // A task's state or links changed anywhere: only the plans above it are worked out again.
    LinkEvents& events = LinkEvents::of(context.dm);
    connect(&events, &LinkEvents::tasksChanged, this, &TFraPlanList::tasksChanged);
    connect(&events, &LinkEvents::plansChanged, this, &TFraPlanList::plansChanged);
    connect(&events, &LinkEvents::linksReset, this, &TFraPlanList::refreshProgress);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("MnuPopupPlanNew"));
    static constexpr std::array<const char*, 6> names{"MnuLifePlan",  "MnuYearPlan", "MnuQPlan",
                                                      "MnuMonthPlan", "MnuWeekPlan", "MnuDayPlan"};
    // Ctrl+D goes to Delete (as in the other lists); the day plan takes Ctrl+Shift+D.
    const std::array<QKeySequence, 6> keys{
        QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::CTRL | Qt::Key_Y),
        QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_M),
        QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)};
    for (std::size_t i = 0; i < names.size(); ++i) {
        QAction* item = m_menu->addAction(Pictures::icon(QStringLiteral("document-new")), QString());
        item->setObjectName(QLatin1String(names[i]));
        item->setShortcut(keys[i]);
        // Kinds count from 1 in the order of names: MnuLifePlan at index 0 makes kind 1,
        // MnuDayPlan at index 5 makes kind 6. The keys, the kind captions and the planKinds
        // settings are indexed the same way, so a change of order has to be made in all of them.
        const int kind = static_cast<int>(i) + 1;
        connect(item, &QAction::triggered, this, [this, kind] { newPlan(kind); });
        m_newPlanItems[i] = item;
    }
    m_menu->addSeparator();
    m_refresh = m_menu->addAction(Pictures::icon(QStringLiteral("view-refresh")), QString());
    m_refresh->setObjectName(QStringLiteral("MnuRefresh"));
    m_refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(m_refresh, &QAction::triggered, this, &TFraPlanList::MnuRefreshClick);
    m_delete = m_menu->addAction(Pictures::icon(QStringLiteral("edit-delete")), QString());
    m_delete->setObjectName(QStringLiteral("MnuDel"));
    m_delete->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_D)});
    connect(m_delete, &QAction::triggered, this, &TFraPlanList::MnuDelClick);
    m_planPage = m_menu->addAction(Pictures::icon(QStringLiteral("document-print-preview")), QString());
    m_planPage->setObjectName(QStringLiteral("MnuPlanPage"));
    connect(m_planPage, &QAction::triggered, this, &TFraPlanList::MnuPlanPageClick);
    // The shortcuts work while the list has the focus.
    for (QAction* action : m_menu->actions()) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // With this shortcut context an action answers to the widgets it was added to. Adding it
        // to the frame makes the keys work while the menu is closed.
        addAction(action);
    }

    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
        const QModelIndex item = list->indexAt(pos);
        // The menu commands act on the current row, so the row under the pointer becomes current
        // before the menu opens. A click outside the rows leaves the current row unchanged.
        if (item.isValid())
            list->setCurrentIndex(item);
        m_menu->popup(list->viewport()->mapToGlobal(pos));
    });
    connect(list, &QAbstractItemView::doubleClicked, this, &TFraPlanList::AdvOutlookList1ItemDblClick);
    // Enter opens the highlighted plan, as a double click does.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(key, list, nullptr, nullptr, Qt::WidgetShortcut), &QShortcut::activated, this,
                [this] { AdvOutlookList1ItemDblClick(m_ui->AdvOutlookList1->currentIndex()); });
}

// Defined here, where the generated header makes the Ui class complete, which unique_ptr needs in
// order to delete it.
TFraPlanList::~TFraPlanList() = default;

QTreeView* TFraPlanList::list() const
{
    return m_ui->AdvOutlookList1;
}

// Can be run again for another language: the texts are replaced in place, and the filter nodes
// find theirs by the entry number stored in them, so their check states survive.
void TFraPlanList::InitPlanList()
{
    const LanguageStrings& lang = m_context.language;
    const QStringList kinds = lang.planKindCaptions();
    for (std::size_t i = 0; i < m_newPlanItems.size(); ++i)
        m_newPlanItems[i]->setText(kinds.value(static_cast<qsizetype>(i)));
    m_refresh->setText(lang.text(QStringLiteral("Lang_Public_Refresh")));
    m_delete->setText(lang.text(QStringLiteral("Lang_Public_Del")));
    m_planPage->setText(lang.text(QStringLiteral("Lang_Review_MnuPage")));
    for (int col = PlanListModel::ColTitle; col <= PlanListModel::ColOperateTime; ++col)
        m_model->setHeaderCaption(col, lang.text(QStringLiteral("Lang_Plan_PlanList_%1").arg(col)));
    m_model->setHeaderCaption(PlanListModel::ColProgress, lang.text(QStringLiteral("Lang_Links_Progress")));
    if (m_tree) {
        // Changing a node's text also emits itemChanged, which would otherwise schedule a needless
        // filter apply.
        const QSignalBlocker blocker(m_tree);
        const QStringList captions = lang.planFilterCaptions();
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            (*it)->setText(0, captions.value((*it)->data(0, EntryRole).toInt()));
    }
}

// Loads the figures of the whole roll-up and hands them to the model without reading the plan rows
// again. The copy that BuildPlanList keeps in m_progress is not touched; that method compares
// change stamps to decide whether its copy still holds.
void TFraPlanList::refreshProgress()
{
    m_model->setProgress(m_rollUp.load(m_context.dm));
}

// The roll-up works out which figures the tasks affect, and just those go to the model; the list
// is not rebuilt.
void TFraPlanList::tasksChanged(const QList<qint64>& taskIds)
{
    m_model->updateProgress(m_rollUp.tasksChanged(m_context.dm, taskIds));
}

void TFraPlanList::plansChanged(const QList<qint64>& planIds)
{
    m_model->updateProgress(m_rollUp.plansChanged(m_context.dm, planIds));
}

// Either pointer may be null, and then that side is skipped. Call it once for a pair of widgets: a
// second call would connect the same signals again, and each calendar selection would then rebuild
// the list twice.
void TFraPlanList::attachFilter(QTreeWidget* tree, QCalendarWidget* calendar)
{
    m_tree = tree;
    m_calendar = calendar;
    // New Plan and Refresh keys also work from the plan page's navigator and filter.
    for (QWidget* side : {static_cast<QWidget*>(m_tree), static_cast<QWidget*>(m_calendar)}) {
        if (!side)
            continue;
        for (QAction* item : m_newPlanItems)
            side->addAction(item);
        // Delete is not added to these widgets, so pressing its key in the tree or the calendar
        // does not delete the highlighted plan.
        side->addAction(m_refresh);
    }
    if (m_tree)
        connect(m_tree, &QTreeWidget::itemChanged, this, &TFraPlanList::PlanCheckTreeStateChange);
    if (m_calendar)
        connect(m_calendar, &QCalendarWidget::selectionChanged, this, &TFraPlanList::CalPlanSelectionChanged);
}

void TFraPlanList::BuildPlanCheckTree()
{
    if (!m_tree)
        return;
    // Filling the nodes emits itemChanged for them; the flag keeps PlanCheckTreeStateChange from
    // applying a half-built filter and saving it.
    m_buildingTree = true;
    m_tree->clear();
    const QStringList captions = m_context.language.planFilterCaptions();
    const SettingsSnapshot& snapshot = m_context.settings.snapshot();
    QTreeWidgetItem* head = nullptr;
    for (std::size_t entry = 0; entry < PlanFilterList.size(); ++entry) {
        const int number = static_cast<int>(entry);
        // The entry numbered PlanFilterFirstKind gives kind 1 and the one two places later gives
        // kind 3, whose settings are at planKinds[2]. Earlier entries give 0 or less. The isKnown
        // test comes first in the condition below, so that the index is used for known kinds
        // alone.
        const int kind = number - PlanFilterFirstKind + 1;
        // A kind not in use loses its node; the other entries keep their numbers.
        if (PlanKind::isKnown(kind) && !snapshot.planKinds[static_cast<std::size_t>(kind - 1)].inUse())
            continue;
        // A node that is not a head hangs under the last head created, so PlanFilterList must
        // begin with a head and list each group's entries straight after theirs.
        auto* node = PlanFilterList[entry].groupHead ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(head);
        if (PlanFilterList[entry].groupHead) {
            head = node;
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        } else {
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        }
        node->setText(0, captions.value(number));
        node->setData(0, EntryRole, number);
        // A head gets its stored state while it has no children, so the state is not pushed down
        // onto them. Once children exist, the auto-tristate flag makes the head show a state
        // derived from theirs.
        node->setCheckState(0, toQt(snapshot.planCheckTree[entry]));
        if (PlanFilterList[entry].groupHead)
            node->setExpanded(true);
    }
    // A hidden action can be neither seen nor chosen, so a kind not in use also loses its command
    // for new plans. The early return above means this step needs an attached tree.
    for (std::size_t i = 0; i < m_newPlanItems.size(); ++i)
        m_newPlanItems[i]->setVisible(snapshot.planKinds[i].inUse());
    m_buildingTree = false;
}

void TFraPlanList::PlanCheckTreeStateChange()
{
    // One click on a group head changes each of its nodes: the filter is applied once, after all of them.
    if (m_buildingTree || m_applyPending)
        return;
    m_applyPending = true;
    // The zero timer fires after the current event is handled, when all nodes changed by the click
    // have their final state. Passing this as the context drops the call if the frame is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the apply, so that a node changed while it runs can schedule another one.
        m_applyPending = false;
        ApplyPlanFilter();
    });
}

void TFraPlanList::CalPlanSelectionChanged()
{
    if (!m_calendar)
        return;
    // The date serves twice: it selects the plans listed, and makeNewPlanEditor gives it to new
    // plans other than life plans.
    m_planDate = m_calendar->selectedDate();
    BuildPlanList();
}

void TFraPlanList::ApplyPlanFilter()
{
    // The flags are built afresh from the nodes present. A kind without a node therefore sets no
    // flag, and its stored check state stays in the file for when the kind is used again.
    m_flags.clear();
    if (m_tree) {
        IniFile file(m_context.settings.filePath());
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
            const int entry = (*it)->data(0, EntryRole).toInt();
            const Qt::CheckState state = (*it)->checkState(0);
            // A key that already holds the state is left alone: every write saves the whole file.
            const QString key = QLatin1String(UserKeys::PlanCheckTreePrefix) + QString::number(entry);
            const QString value = QString::number(fromQt(state));
            if (!file.hasKey(QLatin1String(UserKeys::Plan), key) ||
                file.readString(QLatin1String(UserKeys::Plan), key, QString()) != value)
                file.writeString(QLatin1String(UserKeys::Plan), key, value);
            // A partly checked head sets no flag of its own; its checked children set theirs.
            if (state == Qt::Checked)
                m_flags.set(QLatin1String(PlanFilterList[static_cast<std::size_t>(entry)].key));
        }
    }
    BuildPlanList();
}

QModelIndex TFraPlanList::groupOf(int kind) const
{
    return m_model->groupIndex(kind);
}

void TFraPlanList::BuildPlanList()
{
    // Cleared first, so that it stays empty when the filter yields no statement and the method
    // returns early.
    m_lastStatement.clear();

    const LanguageStrings& lang = m_context.language;
    const PlanListStatement statement = BuildPlanListStatement(m_flags, m_planDate);
    if (statement.sql.isEmpty()) {
        m_model->clear();
        return;
    }
    QStringList stateCaptions;
    // The position in the list is the state code, so the captions must be added in the order 0 to
    // 3.
    for (int code = 0; code < 4; ++code)
        stateCaptions.append(lang.text(QStringLiteral("Lang_Plan_State_%1").arg(code)));
    const QStringList kindNames = lang.planKindCaptions();
    QList<PlanListModel::Group> groups;
    for (int kind : statement.kinds)
        groups.append({kind, kindNames.value(kind - 1)});

    // The rows are read whole from the general query, which is free again as soon as they are taken.
    TDM& dm = m_context.dm;
    m_lastStatement = statement.sql;
    dm.OpenQuery(statement.sql);
    DataSet placed;
    // The swap takes the open result away and leaves an empty data set in DMQuery, so the queries
    // opened further down do not replace these rows.
    std::swap(placed, dm.DMQuery);
    // A failed read is reported when the database is connected; without a connection no message
    // appears. Either way the method goes on with a closed data set, and the steps that need the
    // database are skipped.
    if (!placed.isOpen() && dm.isConnected())
        m_context.prompter.warning(lang.text(QStringLiteral("Lang_Hint_ListReadErr")) + QStringLiteral(" (") +
                                   dm.lastError() + QLatin1Char(')'));
    // Rows of an unknown kind or state pass no filter: they are shown apart so that they can be seen,
    // opened and deleted.
    const bool listed = placed.isOpen();
    if (listed) {
        // The change stamp tells whether the unplaced rows held from the last build still apply.
        // If it is 7 then and 7 now, they are reused; if a write has moved it, they are read
        // again. A negative stamp never counts as unchanged.
        const qint64 stamp = dm.changeStamp();
        if (stamp < 0 || stamp != m_unplacedStamp || !m_unplaced.isOpen()) {
            dm.OpenQuery(UnplacedPlansStatement());
            // Emptied before the swap, so that DMQuery does not receive the old rows in exchange.
            m_unplaced = DataSet();
            std::swap(m_unplaced, dm.DMQuery);
            m_unplacedStamp = stamp;
        }
    }
    DataSet others;
    // The second query runs just when unplaced rows exist, which saves a read on an ordinary
    // filter change.
    if (listed && m_unplaced.recordCount() > 0) {
        const QString sql = OtherPlansStatement(statement);
        if (!sql.isEmpty()) {
            dm.OpenQuery(sql);
            std::swap(others, dm.DMQuery);
        }
    }
    // Both data sets are moved into the model, so neither may be read here afterwards; listed was
    // noted earlier for that reason.
    m_model->setRows(groups, std::move(placed), std::move(others), lang.text(QStringLiteral("Lang_Locale_PlanOther")),
                     stateCaptions);
    if (listed) {
        PlanLinks links(dm);
        // Links that other programs left to rows no longer there are dropped once per data folder.
        if (m_linksCleaned != dm.databasePath()) {
            // The folder is recorded before the cleaning, so the cleaning is tried once for it
            // whatever its outcome.
            m_linksCleaned = dm.databasePath();
            links.cleanDangling();
        }
        // Without a write since the figures were read they still hold: a change of filter costs no roll-up.
        const qint64 stamp = dm.changeStamp();
        // The stamp is read again after the cleaning, which may itself have written. The folder is
        // compared as well, because two folders can show the same stamp while holding different
        // plans.
        if (stamp < 0 || stamp != m_progressStamp || m_progressFolder != dm.databasePath()) {
            m_progress = m_rollUp.load(dm);
            m_progressStamp = stamp;
            m_progressFolder = dm.databasePath();
        }
        m_model->setProgress(m_progress);
    }
    // A rebuilt list keeps the order the user chose.
    const QHeaderView* header = list()->header();
    // Sorting comes after the figures are set, so that an order by progress uses the current ones.
    if (header->isSortIndicatorShown())
        m_model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    showGroups();
}

// Top-level rows are the groups. Each must span the whole row, because its text would otherwise be
// confined to the 24 pixels of the group column. New rows need this again, so BuildPlanList ends
// with it.
void TFraPlanList::showGroups()
{
    QTreeView* view = list();
    for (int row = 0; row < m_model->rowCount(); ++row)
        view->setFirstColumnSpanned(row, QModelIndex(), true);
    view->expandAll();
}

void TFraPlanList::MnuDelClick()
{
    // The highlighted row, whether the mouse or the keyboard put it there; a rebuild leaves none.
    const QModelIndex current = list()->currentIndex();
    if (!current.isValid() || m_model->isGroup(current))
        return;
    const QString id = current.siblingAtColumn(PlanListModel::ColPlanID).data().toString().trimmed();
    bool numeric = false;
    const qint64 planId = id.toLongLong(&numeric);
    if (id.isEmpty() || !numeric)
        return;
    const LanguageStrings& lang = m_context.language;
    // Id and title are both copied before the question is asked: the list may be rebuilt while the
    // prompt is open, and the index would then no longer be valid.
    const QString title = current.siblingAtColumn(PlanListModel::ColTitle).data().toString();
    if (m_context.prompter.confirmDelete(TPF::NamedQuestion(lang.text(QStringLiteral("Lang_Hint_DelOrNot")), title)) !=
        Prompter::Answer::Yes)
        return;
    // A successful removal rebuilds the whole list, so groups and progress follow. The other two
    // outcomes leave the list as it is and differ in the code shown, 011 when the store reports
    // the plan gone and 012 when the removal failed.
    switch (PlanStore(m_context.dm).remove(planId)) {
    case PlanStore::Removed::Yes:
        BuildPlanList();
        break;
    case PlanStore::Removed::Gone:
        m_context.prompter.warning(lang.text(QStringLiteral("Lang_Hint_SaveErr")) + QStringLiteral(":PlanList 011"));
        break;
    case PlanStore::Removed::Failed:
        m_context.prompter.warning(lang.text(QStringLiteral("Lang_Hint_SaveErr")) + QStringLiteral(":PlanList 012"));
        break;
    }
}

// Shows the page of the highlighted plan; a group row, no current row or a PlanID that is not a
// number ends it silently.
void TFraPlanList::MnuPlanPageClick()
{
    const QModelIndex current = list()->currentIndex();
    if (!current.isValid() || m_model->isGroup(current))
        return;
    bool numeric = false;
    const qint64 planId =
        current.siblingAtColumn(PlanListModel::ColPlanID).data().toString().trimmed().toLongLong(&numeric);
    if (numeric)
        TPlanPageForm::execute(m_context, planId, window());
}

// Kind and date are set before LoadPlanTemplates, which picks the templates by kind. The caller
// owns the editor; the window is its parent as well, so the editor has to be destroyed before the
// window.
std::unique_ptr<TPlanAllForm> TFraPlanList::makeNewPlanEditor(int kind)
{
    auto editor = std::make_unique<TPlanAllForm>(m_context, window());
    editor->setPlanKind(kind);
    if (kind != PlanKind::Life)
        editor->setPlanDate(m_planDate);
    connect(editor.get(), &TPlanAllForm::PlanListRefresh, this, &TFraPlanList::MnuRefreshClick);
    editor->LoadPlanTemplates();
    return editor;
}

// Returns null, meaning there is nothing to open, for an invalid index, an index of another model,
// a group row, an empty kind, a PlanID that is not a number, or when no editor could be made for
// the id.
std::unique_ptr<TPlanAllForm> TFraPlanList::makeOpenPlanEditor(const QModelIndex& item)
{
    if (!item.isValid() || item.model() != m_model || m_model->isGroup(item) ||
        item.siblingAtColumn(PlanListModel::ColKind).data().toString().trimmed().isEmpty())
        return nullptr;
    // The id is read before the editor exists: the list may be rebuilt while it runs.
    bool numeric = false;
    const qint64 id = item.siblingAtColumn(PlanListModel::ColPlanID).data().toString().trimmed().toLongLong(&numeric);
    std::unique_ptr<TPlanAllForm> editor = numeric ? PlanEditing::editorFor(m_context, id, window()) : nullptr;
    if (!editor)
        return nullptr;
    // The editor emits this while it is still open, so the list can be rebuilt under it and the
    // index passed in must not be used afterwards.
    connect(editor.get(), &TPlanAllForm::PlanListRefresh, this, &TFraPlanList::MnuRefreshClick);
    return editor;
}

void TFraPlanList::newPlan(int kind)
{
    runEditor(makeNewPlanEditor(kind));
}

void TFraPlanList::AdvOutlookList1ItemDblClick(const QModelIndex& item)
{
    runEditor(makeOpenPlanEditor(item));
}

// Takes ownership and blocks until the dialog closes, after which the editor is destroyed. A null
// editor is ignored, so the callers need no check of their own.
void TFraPlanList::runEditor(std::unique_ptr<TPlanAllForm> editor)
{
    if (editor)
        editor->exec();
}
