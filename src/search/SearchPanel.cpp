/*
 * A search field with grouped results, placed in a dock of the main window. Typing starts a short
 * timer, whose end runs the search, fills m_hits and builds one row per hit; each row holds the
 * index of its hit, and activating it opens the matching editor. The data module's change stamp is
 * noted at each search and compared later, so results are read again only after something was
 * written. Calendar changes, a return to the window and a closed editor all go through that
 * comparison.
 */
#include "search/SearchPanel.h"
#include "plans/PlanEditing.h"
#include "tasks/TaskEditing.h"

#include "calendar/CalendarEditing.h"
#include "core/calendar/CalendarStore.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "plans/PlanFormMod.h"
#include "shared/AppContext.h"
#include "tasks/TaskFormMod.h"
#include "widgets/pictures/Pictures.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressDialog>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
constexpr int kTypingPause = 150; // ms after the last key before the search runs
// One limit for the three groups together, since a single search call fills them all.
constexpr int kResultLimit = 60;
// Below this many waiting records the index is built without a progress bar: it takes a moment only.
constexpr int kQuietBuild = 2000;
// Holds a row's index into m_hits. Group headings have no value under this role, which is how they
// are told from results.
constexpr int kHitRole = Qt::UserRole;
} // namespace

SearchPanel::SearchPanel(AppContext& context, CalendarStore& store, QWidget* parent)
    : QWidget(parent), m_context(context), m_store(store), m_index(context.dm), m_field(new QLineEdit(this)),
      m_results(new QTreeWidget(this)), m_status(new QLabel(this)), m_searchAction(new QAction(this))
{
    setObjectName(QStringLiteral("SearchPanel"));
    m_field->setObjectName(QStringLiteral("SearchField"));
    m_field->setClearButtonEnabled(true);
    // The field and the result list share this object's eventFilter, which moves the focus between
    // them by keyboard.
    m_field->installEventFilter(this);
    m_results->setObjectName(QStringLiteral("SearchResults"));
    m_results->setHeaderHidden(true);
    m_results->setRootIsDecorated(false);
    // Rows differ in height because their labels wrap and hold a snippet.
    m_results->setUniformRowHeights(false);
    m_results->installEventFilter(this);
    m_status->setObjectName(QStringLiteral("SearchStatus"));
    m_status->setWordWrap(true);
    m_status->hide();
    m_searchAction->setObjectName(QStringLiteral("SearchAction"));
    ApplyLanguage();
    m_searchAction->setShortcut(QKeySequence::Find);
    m_searchAction->setIcon(Pictures::icon(QStringLiteral("edit-find")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_field);
    layout->addWidget(m_status);
    layout->addWidget(m_results, 1);

    // Single shot: a pause in typing leads to one search, not to a repeated one.
    m_typingTimer.setSingleShot(true);
    m_typingTimer.setInterval(kTypingPause);
    connect(&m_typingTimer, &QTimer::timeout, this, &SearchPanel::runSearch);
    connect(m_field, &QLineEdit::textChanged, this, &SearchPanel::SearchFieldTextChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &SearchPanel::SearchFieldReturnPressed);
    connect(m_results, &QTreeWidget::itemActivated, this, &SearchPanel::ResultsItemActivated);
    connect(m_results, &QTreeWidget::itemSelectionChanged, this, &SearchPanel::ResultsItemSelectionChanged);
    connect(m_searchAction, &QAction::triggered, this, &SearchPanel::SearchActionTriggered);
    // Items changed in the calendar (moved, renamed in place, deleted) show at once in the results.
    connect(&m_store, &CalendarStore::changed, this, &SearchPanel::refreshIfChanged);
}

SearchPanel::~SearchPanel() = default;

QString SearchPanel::text(const char* key) const
{
    return m_context.language.text(QLatin1String(key));
}

// Works before attachTo as well: the constructor calls it when there is no dock yet, and the
// dock's title is then set by attachTo.
void SearchPanel::ApplyLanguage()
{
    m_field->setPlaceholderText(text("Lang_Search_Placeholder"));
    m_field->setAccessibleName(text("Lang_Search_Field"));
    m_results->setAccessibleName(text("Lang_Search_Results"));
    m_searchAction->setText(text("Lang_Search_Tool"));
    if (m_dock)
        m_dock->setWindowTitle(text("Lang_Search_Tool"));
}

// The dock becomes the parent of this panel and starts hidden; SearchActionTriggered brings it up.
void SearchPanel::attachTo(QMainWindow& window, const QList<QToolBar*>& toolbars)
{
    m_dock = new QDockWidget(text("Lang_Search_Tool"), &window);
    m_dock->setObjectName(QStringLiteral("SearchDock"));
    m_dock->setWidget(this);
    window.addDockWidget(Qt::RightDockWidgetArea, m_dock);
    m_dock->hide();
    // Added to the window as well as the toolbars, so the Find shortcut does not depend on a
    // toolbar being shown.
    window.addAction(m_searchAction);
    for (QToolBar* bar : toolbars)
        bar->addAction(m_searchAction);
    // Records edited in the other windows show when the user comes back to this one.
    window.installEventFilter(this);
}

void SearchPanel::SearchActionTriggered()
{
    if (m_dock)
        m_dock->show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    // Selecting the old text lets the next key replace it.
    m_field->selectAll();
}

// Indexes the records still waiting and returns at once if there are none. With exactly 2000
// waiting it works without a dialog; from 2001 it shows one that can be cancelled.
void SearchPanel::buildPendingIndex()
{
    const int waiting = m_index.pendingCount();
    if (waiting <= 0)
        return;
    std::unique_ptr<QProgressDialog> progress;
    if (waiting > kQuietBuild) {
        progress = std::make_unique<QProgressDialog>(text("Lang_Search_Indexing"), text("Lang_Public_Cancel"), 0,
                                                     waiting, window());
        progress->setObjectName(QStringLiteral("SearchIndexProgress"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setValue(0);
    }
    // The callback's result tells the indexer whether to go on. Events are processed before
    // wasCanceled is read, so that a click on Cancel can take effect during the loop.
    const bool done = m_index.indexPending([&progress](int read, int total) {
        if (!progress)
            return true;
        progress->setMaximum(total);
        progress->setValue(read);
        QCoreApplication::processEvents();
        return !progress->wasCanceled();
    });
    // A cancelled build is no error: the warning needs both an unfinished run and an error text.
    if (!done && !m_index.lastError().isEmpty())
        m_context.prompter.warning(text("Lang_Search_IndexFailed"));
    // Results on screen may predate the records just indexed, so a search in the field is run
    // again, after a cancelled build too.
    if (!m_field->text().trimmed().isEmpty())
        runSearch();
}

// Starting a running timer begins its interval again, so keys less than 150 ms apart lead to one
// search after the last of them.
void SearchPanel::SearchFieldTextChanged()
{
    m_typingTimer.start();
}

void SearchPanel::runSearch()
{
    // Callers may come here directly while the timer runs; stopping it avoids a second search for
    // the same text.
    m_typingTimer.stop();
    // Rows and hits are emptied together, because the rows hold indexes into m_hits.
    m_results->clear();
    m_hits.clear();
    m_status->hide();
    // Taken before the search and also for an empty field, so that any later write makes the
    // stamps differ.
    m_searchStamp = m_context.dm.changeStamp();
    QString words = m_field->text();
    if (words.trimmed().isEmpty())
        return;
    // The word being typed is found by its beginning; a space, a closing quote or a star of its own ends it.
    const QChar last = words.back();
    // Typing proj searches for proj*, while proj followed by a space is searched as a whole word.
    // This is why the text is passed on untrimmed.
    if (!last.isSpace() && last != QLatin1Char('"') && last != QLatin1Char('*'))
        words += QLatin1Char('*');
    m_hits = m_index.search(words, kResultLimit);
    if (m_hits.isEmpty()) {
        // The reason of a failure is the engine's: the user learns only that the search did not run.
        m_status->setText(m_index.lastError().isEmpty() ? text("Lang_Search_NoResults") : text("Lang_Search_Failed"));
        m_status->show();
        return;
    }
    const std::pair<SearchHit::Module, const char*> groups[] = {{SearchHit::Module::Calendar, "Lang_Search_Calendar"},
                                                                {SearchHit::Module::Task, "Lang_Search_Tasks"},
                                                                {SearchHit::Module::Plan, "Lang_Search_Plans"}};
    // One pass over the hits per module: the groups keep this fixed order, and within a group the
    // hits keep the order the search gave them.
    for (const auto& [module, key] : groups) {
        QTreeWidgetItem* group = nullptr;
        for (qsizetype i = 0; i < m_hits.size(); ++i) {
            const SearchHit& hit = m_hits[i];
            if (hit.module != module)
                continue;
            // The heading is made with its first hit, so a module without hits has no heading and
            // every heading has at least one child. The key handling relies on that when it takes
            // child(0).
            if (!group) {
                group = new QTreeWidgetItem(m_results, {text(key)});
                group->setFlags(Qt::ItemIsEnabled);
                QFont bold = group->font(0);
                bold.setBold(true);
                group->setFont(0, bold);
            }
            const QString date = hit.date.isValid() ? DateText::fromDate(hit.date) : QString();
            // The label shows the text: the item paints none of its own, which would show through the label
            // in a selected row, and keeps it for accessibility only.
            auto* item = new QTreeWidgetItem(group);
            item->setData(0, Qt::AccessibleTextRole, QString(hit.title + QStringLiteral("  ") + date));
            item->setData(0, kHitRole, int(i));
            item->setToolTip(0, hit.title);
            // The three values go into one arg call, so a title that itself contains %2 is not
            // filled in again. The title is escaped because the label reads rich text.
            auto* label = new QLabel(QStringLiteral("<b>%1</b>&nbsp;&nbsp;<span>%2</span><br/>%3")
                                         .arg(hit.title.toHtmlEscaped(), date, hit.snippet));
            label->setTextFormat(Qt::RichText);
            label->setWordWrap(true);
            // Lets clicks pass through the label to the tree, which selects and activates the row.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setContentsMargins(2, 2, 2, 4);
            m_results->setItemWidget(item, 0, label);
            item->setSizeHint(0, label->sizeHint());
        }
        // The count is known only after the loop, so the heading is rewritten here, for example
        // from Tasks to Tasks (3).
        if (group)
            group->setText(0, QStringLiteral("%1 (%2)").arg(text(key)).arg(group->childCount()));
    }
    m_results->expandAll();
}

void SearchPanel::ResultsItemSelectionChanged()
{
    // A result's label is read on the selection's colour when its row is selected.
    for (QTreeWidgetItemIterator it(m_results); *it; ++it) {
        // Headings have no label widget, so the cast gives null and they are passed over.
        if (auto* label = qobject_cast<QLabel*>(m_results->itemWidget(*it, 0)))
            label->setForegroundRole((*it)->isSelected() ? QPalette::HighlightedText : QPalette::WindowText);
    }
}

// Return opens a result without waiting for the typing pause. If a search is pending or data has
// changed, it is run first; otherwise the current result is opened. Where no result is current, or
// a heading is, the first hit of the first group is taken.
void SearchPanel::SearchFieldReturnPressed()
{
    if (m_typingTimer.isActive() || m_searchStamp != m_context.dm.changeStamp())
        runSearch();
    QTreeWidgetItem* item = m_results->currentItem();
    if (!item || !item->data(0, kHitRole).isValid())
        item = m_results->topLevelItemCount() > 0 ? m_results->topLevelItem(0)->child(0) : nullptr;
    if (item)
        ResultsItemActivated(item);
}

// Headings carry no index and are ignored here; the index is also checked against the size of
// m_hits.
void SearchPanel::ResultsItemActivated(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QVariant at = item->data(0, kHitRole);
    if (at.isValid() && at.toInt() < m_hits.size())
        openHit(m_hits[at.toInt()]);
}

void SearchPanel::openHit(const SearchHit& hit)
{
    // Compared again after the editor closes, so recordEdited is sent only if something was
    // written in between.
    const qint64 stamp = m_context.dm.changeStamp();
    try {
        switch (hit.module) {
        case SearchHit::Module::Calendar:
            // The calendar item is opened through the store, so a store that is not open is loaded
            // first.
            if (!m_store.isOpen())
                m_store.reload();
            CalendarEditing::openItem(m_context, m_store, hit.autoId, false, window());
            break;
        case SearchHit::Module::Task: {
            TaskEditing::openTask(m_context, hit.recordId, window());
            break;
        }
        case SearchHit::Module::Plan: {
            if (std::unique_ptr<TPlanAllForm> editor = PlanEditing::editorFor(m_context, hit.recordId, window()))
                editor->exec();
            break;
        }
        }
    } catch (const std::exception&) {
        // An exception ends here as a warning, and the stamp check and refresh below still run.
        m_context.prompter.warning(text("Lang_Search_OpenFailed"));
    }
    if (m_context.dm.changeStamp() != stamp)
        Q_EMIT recordEdited(hit.module);
    // A record gone or changed since the search ran shows as it is now.
    refreshIfChanged();
}

// Cheap to call often: with an empty field or an unchanged stamp it does nothing, and runSearch
// renews the stamp.
void SearchPanel::refreshIfChanged()
{
    if (!m_field->text().trimmed().isEmpty() && m_context.dm.changeStamp() != m_searchStamp)
        runSearch();
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends WindowActivate to child widgets too, so the field and the list are left out and the
    // refresh follows the window's own event. Returning false lets the window handle it as usual.
    if (event->type() == QEvent::WindowActivate && watched != m_field && watched != m_results) {
        refreshIfChanged();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == m_field && key == Qt::Key_Down) {
        // A pending search runs first, so Down enters the results of the text now in the field.
        if (m_typingTimer.isActive())
            runSearch();
        if (m_results->topLevelItemCount() == 0)
            return true;
        m_results->setFocus(Qt::TabFocusReason);
        // Child 0 of the first heading is the first real result; the heading itself is skipped.
        m_results->setCurrentItem(m_results->topLevelItem(0)->child(0));
        return true;
    }
    // Clearing the text starts the typing timer; calling runSearch at once stops it again and
    // empties the list without the pause.
    if (key == Qt::Key_Escape && (watched == m_field || watched == m_results)) {
        m_field->clear();
        runSearch();
        m_field->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // The row above the current one is the first heading, so the current row is the first result,
    // and Up leads back to the field.
    if (watched == m_results && key == Qt::Key_Up && m_results->currentItem() &&
        m_results->itemAbove(m_results->currentItem()) == m_results->topLevelItem(0)) {
        m_field->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
