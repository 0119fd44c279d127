#pragma once

#include "core/storage/ColorNames.h"

#include <QDialog>
#include <array>
#include <memory>

struct AppContext;
class QComboBox;
class QTreeWidgetItem;
class SyncSettingsPage;
struct UsePlace;

namespace Ui {
class TConfigFor;
}

/// The options window: edits the per-user settings (start module, close and minimise behaviour, work
/// days and hours, the template of every body, the plan kinds in use) and writes them all on Confirm.
class TConfigFor final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TConfigFor)

public:
    /// The page the window opens on.
    enum class Page
    {
        General,
        Plan
    };

    explicit TConfigFor(AppContext& context, QWidget* parent = nullptr);
    ~TConfigFor() override;

    /// Builds the window on a page, shows it modally and discards it; true when confirmed.
    static bool execute(AppContext& context, QWidget* parent = nullptr, Page page = Page::General);

    /// Makes a page the selected one.
    void selectPage(Page page);

    /// Fills a template list with the templates of one kind offered in a language ("eng" when empty):
    /// the templates of that language and those made by the user.
    void FillTemplateList(QComboBox& list, const QString& languageCode, int kind);

protected:
    void showEvent(QShowEvent* event) override;

private:
    /// Installs the reminder agent's start at login while any listed folder allows the agent, else removes it.
    void updateReminderAutostart();
    /// The template ids of one plan kind, kept while the user moves between kinds.
    struct MPlanConfig
    {
        QString prefix;
        std::array<QString, 3> modules; ///< main plan, capability plan, summary
    };

    void FormShow();
    void ApplyLanguage();
    void PlanModualTreeChange(QTreeWidgetItem* current);
    /// Takes the pick of a plan template list (0 main plan, 1 capability plan, 2 summary) for the selected kind.
    void PlanModuleChange(size_t which);
    void RzButtonConfirmClick();
    MPlanConfig* planRecord(const QString& prefix);
    void showTemplate(QComboBox& list, const QString& stored, const UsePlace& place);
    void showColor(int index);
    void chooseColor(int index);

    AppContext& m_context;
    std::unique_ptr<Ui::TConfigFor> m_ui;
    std::array<MPlanConfig, 6> m_plans;
    // The template ids the file held, kept for the lists that cannot show them.
    std::array<QString, 3> m_calModules;
    // The reminder agent's permission as loaded: the start at login is changed only when the user changed it.
    bool m_reminderAgentLoaded = false;
    std::array<QString, 3> m_taskModules;
    std::array<ColorValue, 7> m_taskColors{};
    bool m_shown = false;
    SyncSettingsPage* m_syncPage = nullptr;
};
