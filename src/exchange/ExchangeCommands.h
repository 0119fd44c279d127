#pragma once

#include "core/exchange/ICalExchange.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

struct AppContext;
class QAction;
class QWidget;

/// The File menu's Import... and Export... commands over the iCalendar import and export: file choice, the
/// export window, progress with Cancel and the summary at the end.
class ExchangeCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExchangeCommands)

public:
    /// Chooses a file to read (forSaving false) or write; an empty text when the user cancels.
    using FileChooser = std::function<QString(QWidget* parent, bool forSaving)>;
    /// Asks what to export; nothing when the user cancels.
    using ExportChooser = std::function<std::optional<ICalExportChoice>(QWidget* parent)>;

    ExchangeCommands(AppContext& context, QWidget* window);

    /// Runs the commands from these actions and captions them from the language strings.
    void attach(QAction* importAction, QAction* exportAction);
    void ApplyLanguage();
    /// Tests answer the file dialogs and the export window through these.
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void setExportChooser(ExportChooser chooser) { m_chooseExport = std::move(chooser); }

    void ImportClick();
    void ExportClick();

Q_SIGNALS:
    /// An import changed rows: the calendar, task and plan views must read them again.
    void imported();

private:
    QString text(const char* key) const;
    QString summaryText(const ICalImportSummary& summary) const;

    AppContext& m_context;
    QWidget* m_window;
    QAction* m_importAction = nullptr;
    QAction* m_exportAction = nullptr;
    FileChooser m_chooseFile;
    ExportChooser m_chooseExport;
};
