#pragma once

class LanguageStrings;
class QTreeWidget;
struct SettingsSnapshot;
struct TaskFilterFlags;
class UserSettings;

/// The task filter tree of the Tasks page: three groups of check boxes whose states choose the tasks shown.
namespace TaskFilterTree {
/// Clears the tree and adds one node per entry of the task filter list: group heads at the top level
/// (three-state, collapsed), filters under them, with the captions and the check states of the snapshot.
/// Emits no change signals.
void BuildTaskCheckTree(QTreeWidget& tree, const SettingsSnapshot& snapshot, const LanguageStrings& language);
/// Sets the captions of a built tree again, in the language now in effect; check states stay.
void SetCaptions(QTreeWidget& tree, const LanguageStrings& language);
/// Writes every node's check state under its position and sets the flag of every checked filter.
void StoreStates(const QTreeWidget& tree, const UserSettings& settings, TaskFilterFlags& flags);
} // namespace TaskFilterTree
