#pragma once

#include <QDialog>
#include <memory>

struct AppContext;
class ActionListRichEdit;
class QTreeWidgetItem;
class RichFormatBar;
struct MValue;

namespace Ui {
class TModualFor;
}

/// The template manager: the library of rich-text templates in two groups (kind 1 "New Templates",
/// kind 2 "Review Templates"); new, rename in place, edit, save, delete, and the places of use.
class TModualFor final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TModualFor)

public:
    explicit TModualFor(AppContext& context, QWidget* parent = nullptr);
    ~TModualFor() override;

    /// Builds the window, shows it modally and discards it.
    static void execute(AppContext& context, QWidget* parent = nullptr);

    /// True while the body has edits that are not saved.
    bool isModified() const { return m_modified; }

public Q_SLOTS:
    /// Closing (close box, Escape) passes through the save question; Cancel keeps the window open.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyLanguage();
    /// Rebuilds the tree and selects the template of selectKey (its ModuleID), else the group of groupKind; false
    /// (and nothing rebuilt) when unsaved edits were kept by Cancel.
    bool BuildTree(const QString& selectKey = {}, int groupKind = 1);
    /// Asks "Save Changes?" when the body is modified; sets the refusal flag on Cancel.
    void SaveQuestion();
    bool RzTreeView1Changing();
    void RzTreeView1Change(QTreeWidgetItem* current);
    void RzTreeView1Edited(QTreeWidgetItem* item);
    void RzToolButtonNewClick();
    /// Stores the body of the selected template; false, with the reason told, when it was not stored.
    bool RzToolButtonSaveClick();
    void RzToolButtonDelClick();
    void RzToolButtonAssignClick();
    void RichViewEdit1Change();
    void showError(const char* code);
    /// Tells that a change was not stored, and why.
    void showNotSaved(const QString& reason);
    /// The data of the selected node; a default MValue when none is selected.
    MValue selectedNode() const;

    AppContext& m_context;
    std::unique_ptr<Ui::TModualFor> m_ui;
    std::unique_ptr<ActionListRichEdit> m_actions;
    RichFormatBar* m_formatBar = nullptr;
    QTreeWidgetItem* m_groupNew = nullptr;
    QTreeWidgetItem* m_groupReview = nullptr;
    bool m_modified = false;
    bool m_refused = false;
    bool m_building = false;
    bool m_loading = false;
    bool m_shown = false;
};
