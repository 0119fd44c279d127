#pragma once

#include <QDialog>
#include <functional>
#include <memory>

struct AppContext;
class CalendarStore;
class QPushButton;
class QTextBrowser;
class QTextDocument;

/// The period page of a plan: one printable document with the plan's title, period and state, its three
/// bodies, its tasks with their state, the plans nested in its period with their progress and the calendar
/// items of its period.
class PlanPage final
{
public:
    /// Rows of each list at most; a longer list ends with a line telling how many were left out.
    static constexpr int MaxRows = 500;

    explicit PlanPage(AppContext& context);
    ~PlanPage();
    PlanPage(const PlanPage&) = delete;
    PlanPage& operator=(const PlanPage&) = delete;

    /// Fills the document with the page of a plan; false when there is no such plan.
    bool build(qint64 planId, QTextDocument& document);

private:
    AppContext& m_context;
    std::unique_ptr<CalendarStore> m_calendar;
};

/// The window that shows a plan's period page, prints it (with preview) and writes it as a PDF file.
class TPlanPageForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPlanPageForm)

public:
    /// Chooses the PDF file to write; an empty text when the user cancels.
    using FileChooser = std::function<QString(QWidget* parent)>;

    TPlanPageForm(AppContext& context, qint64 planId, QWidget* parent = nullptr);
    ~TPlanPageForm() override;

    /// Builds, runs and discards the page window of a plan; nothing when the plan is gone.
    static void execute(AppContext& context, qint64 planId, QWidget* parent);

    bool hasPage() const { return m_built; }
    QTextDocument& document() const;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    void ButtonPrintClick();
    void ButtonPreviewClick();
    void ButtonPdfClick();
    /// Writes the page as a PDF file; false when the file could not be written.
    bool writePdf(const QString& path);

private:
    AppContext& m_context;
    QTextBrowser* m_view;
    QPushButton* m_print;
    QPushButton* m_preview;
    QPushButton* m_pdf;
    QPushButton* m_close;
    bool m_built = false;
    FileChooser m_chooseFile;
};
