/*
 * Runs the import and export of calendar files from two menu actions. Each command asks its
 * questions first, then hands the work to ICalImport or ICalExport with a progress callback, and
 * finally reports the outcome through the prompter. The questions go through two replaceable
 * functions, which the constructor fills with the real dialogs. A completed import also emits
 * imported() so that views can read their rows again.
 */
#include "exchange/ExchangeCommands.h"

#include "core/common/Clock.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "exchange/ExportDialog.h"
#include "shared/AppContext.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

namespace {
/// Listed causes of what an import could not keep; the rest are counted together.
constexpr int kListedNotKept = 20;

/// A progress window that shows only when the work lasts, with Cancel.
class Progress final
{
public:
    Progress(QWidget* parent, const QString& label, const QString& cancel) : m_dialog(label, cancel, 0, 1000, parent)
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(500);
        // Reaching the maximum would otherwise reset and hide the window while the work may still
        // be finishing; it now goes away with this object.
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
    }

    ICalProgress callback()
    {
        // The function keeps a pointer to this object, so it must not be called after the Progress
        // is gone. Returning false tells the work that the user cancelled.
        return [this](qint64 done, qint64 total) {
            // Progress is shown in thousandths, multiplied in 64 bits before the cast: 250 of 2000
            // gives 125. An unknown total of 0 shows 0 instead of dividing by it. As the window is
            // modal, setValue() also processes events once it is shown, which lets a click on
            // Cancel through.
            m_dialog.setValue(total > 0 ? int(done * 1000 / total) : 0);
            // Keeps windows painted; user input is left waiting at this point.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};
} // namespace

ExchangeCommands::ExchangeCommands(AppContext& context, QWidget* window)
    : QObject(window), m_context(context), m_window(window)
{
    m_chooseFile = [this](QWidget* parent, bool forSaving) {
        const QString filter = text("Lang_Exchange_FileFilter");
        if (forSaving) {
            QString path = QFileDialog::getSaveFileName(parent, text("Lang_Exchange_ExportTitle"),
                                                        QDir::home().filePath(QStringLiteral("daycairn.ics")), filter);
            // "plans" becomes "plans.ics", while a name with a suffix of its own, such as
            // "plans.txt", stays as typed. A cancelled dialog must stay an empty text, so it gets
            // no suffix.
            if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
                path += QStringLiteral(".ics");
            return path;
        }
        return QFileDialog::getOpenFileName(parent, text("Lang_Exchange_ImportTitle"), QDir::homePath(), filter);
    };
    m_chooseExport = [this](QWidget* parent) {
        return ExportDialog::choose(m_context.language, m_context.clock.today(), parent);
    };
}

QString ExchangeCommands::text(const char* key) const
{
    return m_context.language.text(QLatin1String(key));
}

// Call it once for a pair of actions: a second call would connect them again and run each command
// twice per click.
void ExchangeCommands::attach(QAction* importAction, QAction* exportAction)
{
    m_importAction = importAction;
    m_exportAction = exportAction;
    connect(importAction, &QAction::triggered, this, &ExchangeCommands::ImportClick);
    connect(exportAction, &QAction::triggered, this, &ExchangeCommands::ExportClick);
    ApplyLanguage();
}

void ExchangeCommands::ApplyLanguage()
{
    // The actions are null until attach() has run, so a language change before that does nothing.
    if (m_importAction)
        m_importAction->setText(text("Lang_Exchange_Import"));
    if (m_exportAction)
        m_exportAction->setText(text("Lang_Exchange_Export"));
}

void ExchangeCommands::ImportClick()
{
    const QString path = m_chooseFile(m_window, false);
    if (path.isEmpty())
        return;
    ICalImport import(m_context.dm);
    QString error;
    ICalOutcome outcome = ICalOutcome::Failed;
    {
        // The inner block destroys the progress window before a message is shown.
        Progress progress(m_window, text("Lang_Exchange_Importing"), text("Lang_Exchange_Cancel"));
        outcome = import.read(path, progress.callback(), &error);
    }
    if (outcome == ICalOutcome::Cancelled) {
        m_context.prompter.information(text("Lang_Exchange_Cancelled"));
        return;
    }
    if (outcome == ICalOutcome::Failed) {
        m_context.prompter.warning(text("Lang_Exchange_ImportFailed") + QLatin1Char('\n') + error);
        return;
    }
    // Reached only after a completed import, and sent before the message so that directly
    // connected views are up to date while the summary is open.
    Q_EMIT imported();
    m_context.prompter.information(summaryText(import.summary()));
}

QString ExchangeCommands::summaryText(const ICalImportSummary& summary) const
{
    QStringList lines{
        text("Lang_Exchange_ImportDone"),
        text("Lang_Exchange_Added").arg(summary.added[0]).arg(summary.added[1]).arg(summary.added[2]),
        text("Lang_Exchange_Updated").arg(summary.updated[0]).arg(summary.updated[1]).arg(summary.updated[2])};
    if (!summary.notKept.isEmpty()) {
        lines.append(text("Lang_Exchange_NotKept"));
        int listed = 0;
        int rest = 0;
        for (auto it = summary.notKept.cbegin(); it != summary.notKept.cend(); ++it) {
            // The first 20 causes in the container's order get a line of their own; the counts of
            // the others are added up. With 23 causes whose last three counts are 1, 4 and 2, the
            // closing line shows 7.
            if (listed++ < kListedNotKept)
                lines.append(QStringLiteral("  %1 \u00d7 %2").arg(it.value()).arg(it.key()));
            else
                rest += it.value();
        }
        if (rest > 0)
            lines.append(QStringLiteral("  %1 \u00d7 \u2026").arg(rest));
    }
    return lines.join(QLatin1Char('\n'));
}

void ExchangeCommands::ExportClick()
{
    const std::optional<ICalExportChoice> choice = m_chooseExport(m_window);
    // A choice with no kinds ends the command like a cancel, before a file is asked for.
    if (!choice || choice->kinds == 0)
        return;
    const QString path = m_chooseFile(m_window, true);
    if (path.isEmpty())
        return;
    ICalExport exporter(m_context.dm);
    QString error;
    ICalOutcome outcome = ICalOutcome::Failed;
    {
        Progress progress(m_window, text("Lang_Exchange_Exporting"), text("Lang_Exchange_Cancel"));
        outcome = exporter.write(path, *choice, progress.callback(), &error);
    }
    if (outcome == ICalOutcome::Cancelled)
        m_context.prompter.information(text("Lang_Exchange_Cancelled"));
    else if (outcome == ICalOutcome::Failed)
        m_context.prompter.warning(text("Lang_Exchange_ExportFailed") + QLatin1Char('\n') + error);
    else
        m_context.prompter.information(
            text("Lang_Exchange_ExportDone").arg(exporter.written()).arg(QDir::toNativeSeparators(path)));
}
