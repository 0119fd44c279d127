/*
 * Builds the check box tree of the task filter and saves its states. Everything hangs on one
 * numbering: the index in TaskFilterList picks the caption, the stored state and the settings key,
 * and a walk of heads and their children gives the same order back. SetCaptions() and
 * StoreStates() therefore work on a tree that BuildTaskCheckTree() has built and nobody has sorted
 * or rearranged.
 */
#include "tasks/TaskFilterTree.h"

#include "core/tasks/TaskQuery.h"

#include "core/language/Language.h"
#include "core/storage/IniFile.h"
#include "core/storage/UserSettings.h"
#include "core/storage/UserSettingsKeys.h"

#include <QSignalBlocker>
#include <QTreeWidget>

namespace {
int storedState(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked:
        return CheckChecked;
    case Qt::PartiallyChecked:
        return CheckPartly;
    default:
        return CheckUnchecked;
    }
}

// Lists each head followed by its children, two levels deep, so that position n is entry n of
// TaskFilterList.
QList<QTreeWidgetItem*> inDisplayOrder(const QTreeWidget& tree)
{
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* head = tree.topLevelItem(i);
        items.append(head);
        for (int c = 0; c < head->childCount(); ++c)
            items.append(head->child(c));
    }
    return items;
}
} // namespace

void TaskFilterTree::BuildTaskCheckTree(QTreeWidget& tree, const SettingsSnapshot& snapshot,
                                        const LanguageStrings& language)
{
    // Filling the tree would otherwise emit itemChanged for each node, as if the user had clicked
    // it.
    const QSignalBlocker blocker(tree);
    tree.clear();
    const QStringList captions = language.taskFilterCaptions();
    QTreeWidgetItem* head = nullptr;
    for (size_t n = 0; n < TaskFilterList.size(); ++n) {
        const FilterEntry& entry = TaskFilterList[n];
        // A filter goes under the latest head, so the order of the list decides the grouping. An
        // entry before the first head would stand at the top level.
        auto* item = entry.groupHead || !head ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(head);
        item->setText(0, captions.value(static_cast<qsizetype>(n)));
        // StoreStates() reads this key back to set the flag of a checked filter.
        item->setData(0, Qt::UserRole, QString::fromLatin1(entry.key));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (entry.groupHead) {
            // The head derives its state from its children and passes a click on it down to them.
            // It has no children yet when its own state is set below, so that state does not
            // spread to the filters.
            flags |= Qt::ItemIsAutoTristate;
            head = item;
        }
        item->setFlags(flags);
        // A head shows the state of its filters; any stored state but 2 reads as unchecked.
        item->setCheckState(0, snapshot.taskCheckTree[n] == CheckChecked ? Qt::Checked : Qt::Unchecked);
    }
    tree.collapseAll();
}

void TaskFilterTree::SetCaptions(QTreeWidget& tree, const LanguageStrings& language)
{
    const QSignalBlocker blocker(tree);
    const QStringList captions = language.taskFilterCaptions();
    const QList<QTreeWidgetItem*> items = inDisplayOrder(tree);
    // value() gives an empty caption where the language has too few, instead of failing.
    for (qsizetype n = 0; n < items.size(); ++n)
        items[n]->setText(0, captions.value(n));
}

void TaskFilterTree::StoreStates(const QTreeWidget& tree, const UserSettings& settings, TaskFilterFlags& flags)
{
    // One open file for all sixteen keys; a key that already holds its state is not saved again, so that the
    // filter does not rewrite the file sixteen times on every date change.
    IniFile file(settings.filePath());
    const QString section = QLatin1String(UserKeys::Task);
    const QList<QTreeWidgetItem*> items = inDisplayOrder(tree);
    for (qsizetype n = 0; n < items.size(); ++n) {
        const Qt::CheckState state = items[n]->checkState(0);
        const QString key = QLatin1String(UserKeys::TaskCheckTreePrefix) + QString::number(n);
        const QString value = QString::number(storedState(state));
        // With no settings file nothing is written, but the flags below are still set, so the
        // filter works all the same.
        if (!file.path().isEmpty() && (!file.hasKey(section, key) || file.readString(section, key, {}) != value))
            file.writeString(section, key, value);
        // Flags are only added, never cleared, here. A partly checked head sets none, while a
        // fully checked one passes its own key along with those of its filters.
        if (state == Qt::Checked)
            flags.setKey(items[n]->data(0, Qt::UserRole).toString());
    }
}
