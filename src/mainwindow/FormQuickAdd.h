#pragma once

#include "core/quickadd/QuickAddParser.h"

#include <QDialog>

#include <memory>
#include <optional>

struct AppContext;

namespace Ui {
class TFormQuickAdd;
}

/// Quick add: one line of text, what it is read as shown below it while it is typed, and Save, which adds
/// the calendar item or task. Save is refused, with the reason shown, while the line has no title or a day or
/// time that cannot be read.
class TFormQuickAdd final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormQuickAdd)

public:
    explicit TFormQuickAdd(AppContext& context, QWidget* parent = nullptr);
    ~TFormQuickAdd() override;

    /// Opens the window modally; the kind of record it added, or nothing when it was closed without saving.
    static std::optional<QuickAddEntry::Kind> add(AppContext& context, QWidget* parent);

private:
    void edQuickTextChange();
    void btnSaveClick();

    AppContext& m_context;
    std::unique_ptr<Ui::TFormQuickAdd> m_ui;
    QuickAddEntry m_entry;
    std::optional<QuickAddEntry::Kind> m_added;
};
