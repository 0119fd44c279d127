/*
 * Shows the tasks of a period in a list that can be filtered and dragged from, and passes the
 * user's choices on as signals carrying task ids. Rows come from TaskPaneModel, which refresh()
 * reloads for the current period and filter text, though only while the pane is visible and has a
 * period. m_readStamp keeps the data module's change stamp from the last successful read, so
 * refreshIfChanged() can skip needless reads and a hidden pane can catch up in showEvent().
 */
#include "calendar/CalendarTaskPane.h"

#include "calendar/TaskPaneModel.h"
#include "core/language/Language.h"
#include "core/storage/FDataModule.h"
#include "shared/AppContext.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

CalendarTaskPane::CalendarTaskPane(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_model(new TaskPaneModel(context.dm, this)), m_title(new QLabel(this)),
      m_filter(new QLineEdit(this)), m_list(new QTreeView(this)), m_empty(new QLabel(this)), m_menu(new QMenu(this)),
      m_block(new QAction(this)), m_open(new QAction(this))
{
    setObjectName(QStringLiteral("CalTaskPane"));
    m_title->setObjectName(QStringLiteral("CalTaskPaneTitle"));
    m_filter->setObjectName(QStringLiteral("CalTaskPaneFilter"));
    m_list->setObjectName(QStringLiteral("CalTaskPaneList"));
    m_empty->setObjectName(QStringLiteral("CalTaskPaneEmpty"));
    m_block->setObjectName(QStringLiteral("CalTaskPaneBlock"));
    m_open->setObjectName(QStringLiteral("CalTaskPaneOpen"));

    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setWordWrap(true);
    m_title->setBuddy(m_list);
    m_filter->setClearButtonEnabled(true);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_empty->setForegroundRole(QPalette::PlaceholderText);

    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows can only be dragged out, and as copies, so a drop elsewhere does not take the task from
    // this list.
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setDefaultDropAction(Qt::CopyAction);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // With the last section no longer stretching, the title column takes the spare width and the
    // end column stays as wide as its contents.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(TaskPaneModel::ColTitle, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(TaskPaneModel::ColEnd, QHeaderView::ResizeToContents);

    // Enter sets time aside where the calendar's selection is; Ctrl+O and a double click open the task.
    m_block->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    m_open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    for (QAction* action : {m_block, m_open}) {
        // The shortcuts work only while the list has the focus, so Enter typed in the filter field
        // does not set time aside.
        action->setShortcutContext(Qt::WidgetShortcut);
        m_list->addAction(action);
        m_menu->addAction(action);
    }
    // The keys also reach the list as plain key presses (its window not the active one).
    m_list->installEventFilter(this);
    connect(m_block, &QAction::triggered, this, [this] {
        const QList<qint64> ids = chosenTasks();
        if (!ids.isEmpty())
            Q_EMIT blockRequested(ids);
    });
    connect(m_open, &QAction::triggered, this, &CalendarTaskPane::CalTaskPaneListActivated);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &CalendarTaskPane::CalTaskPaneListActivated);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex at = m_list->indexAt(pos);
        if (!at.isValid())
            return;
        // A right click inside a selection of several rows keeps it, so the menu acts on all of
        // them; a click on any other row selects that row first.
        if (!m_list->selectionModel()->isSelected(at))
            m_list->setCurrentIndex(at);
        m_menu->popup(m_list->viewport()->mapToGlobal(pos));
    });
    connect(m_filter, &QLineEdit::textChanged, this, &CalendarTaskPane::CalTaskPaneFilterTextChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_title);
    layout->addWidget(m_filter);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_empty);
    setTabOrder(m_filter, m_list);
    ApplyLanguage();
}

CalendarTaskPane::~CalendarTaskPane() = default;

QString CalendarTaskPane::text(const char* key) const
{
    return m_context.language.text(QLatin1String(key));
}

// Sets the texts of the widgets, actions and column headers in one place, so it can be called
// again to relabel the pane in another language.
void CalendarTaskPane::ApplyLanguage()
{
    m_title->setText(text("Lang_TaskPane_Title"));
    m_filter->setPlaceholderText(text("Lang_TaskPane_Filter"));
    m_filter->setAccessibleName(text("Lang_TaskPane_Filter"));
    m_list->setAccessibleName(text("Lang_TaskPane_Title"));
    m_list->setToolTip(text("Lang_TaskPane_Hint"));
    m_empty->setText(text("Lang_TaskPane_Empty"));
    m_block->setText(text("Lang_TaskPane_Block"));
    m_open->setText(text("Lang_TaskPane_Open"));
    m_model->setHeaderTexts(text("Lang_TaskPane_Task"), text("Lang_TaskPane_End"));
}

void CalendarTaskPane::setPeriod(const QDate& first, const QDate& last)
{
    // The same period again costs no read; changed data is left to refreshIfChanged().
    if (first == m_first && last == m_last)
        return;
    m_first = first;
    m_last = last;
    // The old stamp vouches only for the old period. If it were kept, a pane hidden now could find
    // it unchanged when shown and go on listing the former period's tasks.
    m_readStamp = -2; // read on the next show when hidden now
    refresh();
}

void CalendarTaskPane::refresh()
{
    // A hidden pane reads nothing; it catches up when it is shown.
    if (!isVisible() || !m_first.isValid())
        return;
    // A read that failed keeps the rows shown and is tried again at the next change.
    const qint64 stamp = m_context.dm.changeStamp();
    // The stamp was taken before the read, so a change that arrives during it leaves m_readStamp
    // behind and the next refreshIfChanged() reads again.
    if (m_model->reload(m_first, m_last, m_filter->text()))
        m_readStamp = stamp;
    // Judged by the rows the model holds now, which after a failed read are the earlier ones.
    m_empty->setVisible(m_model->rowCount() == 0);
}

// While the pane is hidden, refresh() returns without touching m_readStamp, so the difference
// remains and is acted on at the next show.
void CalendarTaskPane::refreshIfChanged()
{
    if (m_context.dm.changeStamp() != m_readStamp)
        refresh();
}

void CalendarTaskPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt already reports the widget as visible during its show event, so refresh() gets past its
    // visibility check.
    refreshIfChanged();
}

bool CalendarTaskPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const QKeyCombination key = static_cast<QKeyEvent*>(event)->keyCombination();
        for (QAction* action : {m_block, m_open}) {
            // The whole combination must match: Ctrl+O triggers m_open, while a plain O goes on to
            // the list. A matched key is consumed, so the list does not handle it as well.
            if (action->shortcuts().contains(QKeySequence(key))) {
                action->trigger();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CalendarTaskPane::CalTaskPaneFilterTextChanged()
{
    // Calls refresh() directly, because a new filter text does not move the change stamp and
    // refreshIfChanged() would see nothing to do.
    refresh();
}

// Returns the ids of the selected rows from top to bottom, or an empty list when there is neither
// a selection nor a current row. Choosing row 5 and then row 2 gives the ids of rows 2 and 5, in
// that order.
QList<qint64> CalendarTaskPane::chosenTasks() const
{
    QList<int> rows;
    for (const QModelIndex& row : m_list->selectionModel()->selectedRows())
        rows.append(row.row());
    // A row can be current without being selected, for instance after Ctrl+click deselects it; it
    // then counts as the choice.
    if (rows.isEmpty() && m_list->currentIndex().isValid())
        rows.append(m_list->currentIndex().row());
    // In the list's order, whatever order they were chosen in.
    std::sort(rows.begin(), rows.end());
    QList<qint64> ids;
    for (int row : std::as_const(rows))
        ids.append(m_model->taskId(row));
    return ids;
}

// Opens the current row alone, even when several are selected, and does nothing when there is
// none. The menu entry, its shortcut and a double click all end here.
void CalendarTaskPane::CalTaskPaneListActivated()
{
    const QModelIndex current = m_list->currentIndex();
    if (current.isValid())
        Q_EMIT openTaskRequested(m_model->taskId(current.row()));
}
