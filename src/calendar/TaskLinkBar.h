#pragma once

#include "calendar/TimeBlocking.h"

#include <QWidget>
#include <functional>

struct AppContext;
class QLabel;
class QPushButton;
class TTaskFormModify;

/// The line of the calendar item editor that names the task the item sets time aside for, with its state,
/// and opens that task in its own editor.
class TaskLinkBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskLinkBar)

public:
    /// The bar of a stored item (its TaskAutoID); nullptr when the item sets no time aside.
    static TaskLinkBar* make(AppContext& context, const QString& itemAutoId, QWidget* parent);

    const BlockedTask& task() const { return m_task; }
    QLabel* label() const { return m_label; }
    QPushButton* openButton() const { return m_open; }

    /// Opens the task in the task editor.
    void ButtonOpenTaskClick();

    /// Runs the task editor modally; tests replace it to drive the editor.
    using EditorRunner = std::function<int(TTaskFormModify&)>;
    void setEditorRunner(EditorRunner runner) { m_runEditor = std::move(runner); }

private:
    TaskLinkBar(AppContext& context, BlockedTask task, QWidget* parent);
    void showTask();

    AppContext& m_context;
    BlockedTask m_task;
    QLabel* m_label;
    QPushButton* m_open;
    EditorRunner m_runEditor;
};
