#include "plans/PlanFrameList.h"

#include "ui_PlanFrameList.h"

#include "options/Language.h"
#include "plans/PlanFormMod.h"
#include "plans/PlanPeriod.h"
#include "shared/AppContext.h"
#include "shared/Clock.h"
#include "shared/Prompter.h"
#include "storage/DateText.h"
#include "storage/FDataModule.h"
#include "storage/IniFile.h"
#include "storage/UserSettings.h"
#include "storage/UserSettingsKeys.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>

namespace {
constexpr int EntryRole = Qt::UserRole;       // filter tree: entry number in the plan filter list
constexpr int CaptionRole = Qt::UserRole + 1; // list: caption of a group row
constexpr int GroupKindRole = Qt::UserRole + 2;
constexpr int HeaderHeight = 25;
constexpr int GroupRowHeight = 30;

// A stored date as the list shows it: the date alone at midnight, else with its time; other text as it is.
QString listDate(const QVariant& value)
{
    const QString text = value.toString();
    // The stored form is read by hand: parsing with a format costs more than the rest of a row.
    static const QString midnight = QStringLiteral(" 00:00:00");
    if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ' && text[13] == u':' &&
        text[16] == u':')
        return text.endsWith(midnight) ? text.left(10) : text;
    const QDateTime when = DateText::toDateTime(text);
    if (!when.isValid())
        return text;
    return when.time() == QTime(0, 0) ? DateText::fromDate(when.date()) : DateText::fromDateTime(when);
}

Qt::CheckState toQt(int stored)
{
    return stored == CheckChecked ? Qt::Checked : stored == CheckPartly ? Qt::PartiallyChecked : Qt::Unchecked;
}

int fromQt(Qt::CheckState state)
{
    return state == Qt::Checked ? CheckChecked : state == Qt::PartiallyChecked ? CheckPartly : CheckUnchecked;
}
} // namespace

TFraPlanList::TFraPlanList(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_ui(std::make_unique<Ui::TFraPlanList>()), m_planDate(context.clock.today())
{
    m_ui->setupUi(this);
    QTreeWidget* list = m_ui->AdvOutlookList1;
    QHeaderView* header = list->header();
    header->setFixedHeight(HeaderHeight);
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    // The group column only holds the expand marks and the group rows, which span the whole row.
    list->setColumnWidth(ColGroup, 24);
    list->headerItem()->setText(ColGroup, QString());
    list->setColumnHidden(ColKind, true);
    list->setColumnHidden(ColPlanID, true);
    list->setColumnWidth(ColTitle, 290);
    list->setColumnWidth(ColState, 80);
    list->setColumnWidth(ColStart, 100);
    list->setColumnWidth(ColEnd, 100);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("MnuPopupPlanNew"));
    static constexpr std::array<const char*, 6> names{"MnuLifePlan",  "MnuYearPlan", "MnuQPlan",
                                                      "MnuMonthPlan", "MnuWeekPlan", "MnuDayPlan"};
    // Ctrl+D goes to Delete (as in the other lists); the day plan takes Ctrl+Shift+D.
    const std::array<QKeySequence, 6> keys{
        QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::CTRL | Qt::Key_Y),
        QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_M),
        QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)};
    QStyle* st = style();
    for (std::size_t i = 0; i < names.size(); ++i) {
        QAction* item = m_menu->addAction(st->standardIcon(QStyle::SP_FileIcon), QString());
        item->setObjectName(QLatin1String(names[i]));
        item->setShortcut(keys[i]);
        const int kind = static_cast<int>(i) + 1;
        connect(item, &QAction::triggered, this, [this, kind] { newPlan(kind); });
        m_newPlanItems[i] = item;
    }
    m_menu->addSeparator();
    m_refresh = m_menu->addAction(st->standardIcon(QStyle::SP_BrowserReload), QString());
    m_refresh->setObjectName(QStringLiteral("MnuRefresh"));
    m_refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(m_refresh, &QAction::triggered, this, &TFraPlanList::MnuRefreshClick);
    m_delete = m_menu->addAction(st->standardIcon(QStyle::SP_TrashIcon), QString());
    m_delete->setObjectName(QStringLiteral("MnuDel"));
    m_delete->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_D)});
    connect(m_delete, &QAction::triggered, this, &TFraPlanList::MnuDelClick);
    // The shortcuts work while the list has the focus.
    for (QAction* action : m_menu->actions()) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }

    connect(list, &QTreeWidget::customContextMenuRequested, this, [this, list](const QPoint& pos) {
        if (QTreeWidgetItem* item = list->itemAt(pos)) {
            list->setCurrentItem(item);
            rememberItem(item);
        }
        m_menu->popup(list->viewport()->mapToGlobal(pos));
    });
    connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { rememberItem(item); });
    connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { AdvOutlookList1ItemDblClick(item); });
}

TFraPlanList::~TFraPlanList() = default;

QTreeWidget* TFraPlanList::list() const
{
    return m_ui->AdvOutlookList1;
}

void TFraPlanList::InitPlanList()
{
    const LanguageStrings& lang = m_context.language;
    const QStringList kinds = lang.planKindCaptions();
    for (std::size_t i = 0; i < m_newPlanItems.size(); ++i)
        m_newPlanItems[i]->setText(kinds.value(static_cast<qsizetype>(i)));
    m_refresh->setText(lang.text(QStringLiteral("Lang_Public_Refresh")));
    m_delete->setText(lang.text(QStringLiteral("Lang_Public_Del")));
    QTreeWidgetItem* header = list()->headerItem();
    for (int col = ColTitle; col <= ColOperateTime; ++col)
        header->setText(col, lang.text(QStringLiteral("Lang_Plan_PlanList_%1").arg(col)));
}

void TFraPlanList::attachFilter(QTreeWidget* tree, QCalendarWidget* calendar)
{
    m_tree = tree;
    m_calendar = calendar;
    if (m_tree)
        connect(m_tree, &QTreeWidget::itemChanged, this, &TFraPlanList::PlanCheckTreeStateChange);
    if (m_calendar)
        connect(m_calendar, &QCalendarWidget::selectionChanged, this, &TFraPlanList::CalPlanSelectionChanged);
}

void TFraPlanList::BuildPlanCheckTree()
{
    if (!m_tree)
        return;
    m_buildingTree = true;
    m_tree->clear();
    const QStringList captions = m_context.language.planFilterCaptions();
    const SettingsSnapshot& snapshot = m_context.settings.snapshot();
    QTreeWidgetItem* head = nullptr;
    for (std::size_t entry = 0; entry < PlanFilterList.size(); ++entry) {
        const int number = static_cast<int>(entry);
        const int kind = number - PlanFilterFirstKind + 1;
        // A kind not in use loses its node; the other entries keep their numbers.
        if (PlanKind::isKnown(kind) && !snapshot.planKinds[static_cast<std::size_t>(kind - 1)].inUse())
            continue;
        auto* node = PlanFilterList[entry].groupHead ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(head);
        if (PlanFilterList[entry].groupHead) {
            head = node;
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        } else {
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
        }
        node->setText(0, captions.value(number));
        node->setData(0, EntryRole, number);
        node->setCheckState(0, toQt(snapshot.planCheckTree[entry]));
        if (PlanFilterList[entry].groupHead)
            node->setExpanded(true);
    }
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
    QTimer::singleShot(0, this, [this] {
        m_applyPending = false;
        ApplyPlanFilter();
    });
}

void TFraPlanList::CalPlanSelectionChanged()
{
    if (!m_calendar)
        return;
    m_planDate = m_calendar->selectedDate();
    BuildPlanList();
}

void TFraPlanList::ApplyPlanFilter()
{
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
            if (state == Qt::Checked)
                m_flags.set(QLatin1String(PlanFilterList[static_cast<std::size_t>(entry)].key));
        }
    }
    BuildPlanList();
}

QTreeWidgetItem* TFraPlanList::addGroup(int kind, const QString& caption)
{
    auto* group = new QTreeWidgetItem;
    group->setData(ColGroup, CaptionRole, caption);
    group->setData(ColGroup, GroupKindRole, kind);
    group->setSizeHint(ColGroup, QSize(0, GroupRowHeight));
    QFont font = group->font(ColGroup);
    font.setBold(true);
    group->setFont(ColGroup, font);
    m_groups.append({kind, group});
    return group;
}

QTreeWidgetItem* TFraPlanList::groupOf(int kind) const
{
    for (const auto& [groupKind, group] : m_groups) {
        if (groupKind == kind)
            return group;
    }
    return nullptr;
}

void TFraPlanList::BuildPlanList()
{
    QTreeWidget* view = list();
    view->setUpdatesEnabled(false);
    m_remembered = nullptr;
    view->clear();
    m_groups.clear();
    m_lastStatement.clear();

    const LanguageStrings& lang = m_context.language;
    QStringList stateCaptions;
    for (int code = 0; code < 4; ++code)
        stateCaptions.append(lang.text(QStringLiteral("Lang_Plan_State_%1").arg(code)));

    const PlanListStatement statement = BuildPlanListStatement(m_flags, m_planDate);
    if (!statement.sql.isEmpty()) {
        const QStringList kindNames = lang.planKindCaptions();
        for (int kind : statement.kinds)
            addGroup(kind, kindNames.value(kind - 1));
        m_lastStatement = statement.sql;
        m_context.dm.OpenQuery(statement.sql);
        addRows(stateCaptions);
        // Rows of an unknown kind or state pass no filter: they are shown apart so that they can be seen,
        // opened and deleted.
        m_context.dm.OpenQuery(UnplacedPlansStatement());
        if (m_context.dm.DMQuery.isOpen() && m_context.dm.DMQuery.recordCount() > 0) {
            addGroup(PlanKind::None, QStringLiteral("Other"));
            addRows(stateCaptions);
        }
        m_context.dm.DMQuery.close();
    }
    QList<QTreeWidgetItem*> groups;
    for (const auto& entry : std::as_const(m_groups))
        groups.append(entry.second);
    // Counts first: a change of a group's text after it joined the view lays the whole list out again.
    showCounts();
    view->addTopLevelItems(groups);
    for (QTreeWidgetItem* group : std::as_const(groups))
        group->setFirstColumnSpanned(true);
    view->expandAll();
    view->setUpdatesEnabled(true);
}

void TFraPlanList::addRows(const QStringList& stateCaptions)
{
    DataSet& rows = m_context.dm.DMQuery;
    if (!rows.isOpen()) {
        if (m_context.dm.isConnected())
            m_context.prompter.warning(m_context.dm.lastError());
        return;
    }
    const QStringList& fields = rows.fieldNames();
    const int kindCol = static_cast<int>(fields.indexOf(QStringLiteral("ModuleID")));
    const int idCol = static_cast<int>(fields.indexOf(QStringLiteral("PlanID")));
    const int titleCol = static_cast<int>(fields.indexOf(QStringLiteral("PlanTitle")));
    const int stateCol = static_cast<int>(fields.indexOf(QStringLiteral("PlanStatus")));
    const int startCol = static_cast<int>(fields.indexOf(QStringLiteral("PlanStartDate")));
    const int endCol = static_cast<int>(fields.indexOf(QStringLiteral("PlanEndDate")));
    const int operateCol = static_cast<int>(fields.indexOf(QStringLiteral("OperateTime")));
    if (std::min({kindCol, idCol, titleCol, stateCol, startCol, endCol, operateCol}) < 0)
        return;
    QTreeWidgetItem* unplaced = groupOf(PlanKind::None);
    QHash<int, QList<QTreeWidgetItem*>> children;
    const int count = rows.recordCount();
    for (int row = 0; row < count; ++row) {
        const QString state = rows.value(row, stateCol).toString();
        bool known = false;
        const int code = state.toInt(&known);
        const QString stateText = known && code >= 0 && code < stateCaptions.size() ? stateCaptions[code] : state;
        bool kindOk = false;
        const int kind = rows.value(row, kindCol).toInt(&kindOk);
        auto* item = new QTreeWidgetItem(
            QStringList{QString(), rows.value(row, kindCol).toString(), rows.value(row, idCol).toString(),
                        rows.value(row, titleCol).toString(), stateText, listDate(rows.value(row, startCol)),
                        listDate(rows.value(row, endCol)), listDate(rows.value(row, operateCol))});
        children[unplaced ? PlanKind::None : (kindOk ? kind : PlanKind::None)].append(item);
    }
    for (auto it = children.begin(); it != children.end(); ++it) {
        QTreeWidgetItem* group = groupOf(it.key());
        if (!group) // a kind the statement did not ask for: kept with the unplaced rows
            group =
                groupOf(PlanKind::None) ? groupOf(PlanKind::None) : addGroup(PlanKind::None, QStringLiteral("Other"));
        group->addChildren(it.value());
    }
}

void TFraPlanList::showCounts()
{
    for (const auto& [kind, group] : std::as_const(m_groups))
        group->setText(
            ColGroup,
            QStringLiteral("%1 (%2)").arg(group->data(ColGroup, CaptionRole).toString()).arg(group->childCount()));
}

void TFraPlanList::rememberItem(QTreeWidgetItem* item)
{
    m_remembered = item;
    m_rememberedIsGroup = item && !item->parent();
}

void TFraPlanList::MnuDelClick()
{
    if (!m_remembered || m_rememberedIsGroup)
        return;
    const QString id = m_remembered->text(ColPlanID).trimmed();
    bool numeric = false;
    id.toLongLong(&numeric);
    if (id.isEmpty() || !numeric)
        return;
    const LanguageStrings& lang = m_context.language;
    if (m_context.prompter.askYesNo(lang.text(QStringLiteral("Lang_Hint_DelOrNot"))) != Prompter::Answer::Yes)
        return;
    TDM& dm = m_context.dm;
    const int removed = dm.ExecSql(QStringLiteral("Delete from TPlan where PlanID=") + id);
    if (removed > 0)
        BuildPlanList();
    else
        m_context.prompter.warning(
            lang.text(QStringLiteral("Lang_Hint_SaveErr")) +
            (dm.lastError().isEmpty() ? QStringLiteral(":PlanList 011") : QStringLiteral(":PlanList 012")));
}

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

std::unique_ptr<TPlanAllForm> TFraPlanList::makeOpenPlanEditor(const QTreeWidgetItem* item)
{
    if (!item || !item->parent() || item->text(ColKind).trimmed().isEmpty())
        return nullptr;
    auto editor = std::make_unique<TPlanAllForm>(m_context, window());
    if (!editor->loadPlan(item->text(ColPlanID).trimmed()))
        return nullptr;
    editor->SetPlanModified(QStringLiteral("False"));
    connect(editor.get(), &TPlanAllForm::PlanListRefresh, this, &TFraPlanList::MnuRefreshClick);
    return editor;
}

void TFraPlanList::newPlan(int kind)
{
    runEditor(makeNewPlanEditor(kind));
}

void TFraPlanList::AdvOutlookList1ItemDblClick(QTreeWidgetItem* item)
{
    runEditor(makeOpenPlanEditor(item));
}

void TFraPlanList::runEditor(std::unique_ptr<TPlanAllForm> editor)
{
    if (editor)
        editor->exec();
}
