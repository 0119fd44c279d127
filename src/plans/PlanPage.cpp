/*
 * Builds one rich-text page about a plan and shows, prints or exports it. PlanPage::build loads
 * the plan, computes its period and then appends through a single cursor, so the order of the code
 * is the order on the page: heading, bodies, tasks, nested plans, calendar items. TPlanPageForm
 * runs build once in its constructor, keeps the outcome in m_built and hands the document to its
 * text view. Print, preview and PDF output all render that one document and read nothing from the
 * store again. Check hasPage() before showing the window, as execute does.
 */
#include "plans/PlanPage.h"
#include "core/plans/PlanStore.h"

#include "core/calendar/CalendarStore.h"
#include "core/common/BodyFormat.h"
#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/plans/PlanLinks.h"
#include "core/plans/PlanPeriod.h"
#include "core/storage/DateText.h"
#include "core/storage/FDataModule.h"
#include "shared/AppContext.h"
#include "tasks/TaskCodes.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace {
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// The code is used as a position in entries, so these must be in code order from 0. With five
// entries "2" gives the third caption, while "7", "-1" or "x" come back as stored.
QString captionOf(const QList<TaskCodeEntry>& entries, const QString& code)
{
    bool known = false;
    const int value = code.trimmed().toInt(&known);
    return known && value >= 0 && value < entries.size() ? entries.at(value).caption : code;
}

// An invalid date gives an empty cell.
QString dayText(const QDate& date)
{
    return date.isValid() ? DateText::fromDate(date) : QString();
}

// A ratio of 0.375 for 3 of 8 tasks becomes "3 / 8 (38%)", since qRound rounds 37.5 up. Without
// counted tasks there is no share to show, so a dash stands in.
QString progressText(const PlanProgress& progress)
{
    if (progress.counted <= 0)
        return QStringLiteral("-");
    return QStringLiteral("%1 / %2 (%3%)")
        .arg(progress.finished)
        .arg(progress.counted)
        .arg(qRound(progress.ratio() * 100));
}

// Headers and cells are escaped here, so callers pass plain text; text escaped beforehand would
// show its entities on the page.
QString tableHtml(const QStringList& headers, const QList<QStringList>& rows)
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
    for (const QString& header : headers)
        html += QStringLiteral("<th align=\"left\">") + esc(header) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    for (const QStringList& row : rows) {
        html += QStringLiteral("<tr>");
        for (const QString& cell : row)
            html += QStringLiteral("<td>") + esc(cell) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}
} // namespace

PlanPage::PlanPage(AppContext& context) : m_context(context) {}

PlanPage::~PlanPage() = default;

// The plan is loaded before the document is cleared, so a false result leaves the document as it
// was.
bool PlanPage::build(qint64 planId, QTextDocument& document)
{
    const LanguageStrings& lang = m_context.language;
    const auto text = [&lang](const char* key) { return lang.text(QLatin1String(key)); };
    TDM& dm = m_context.dm;
    const std::optional<Plan> plan = PlanStore(dm).load(planId);
    if (!plan)
        return false;
    const int kind = plan->kind;
    // Kinds count from 1 and the captions from 0. value() gives an empty caption for a kind
    // outside the list, where at() would fail.
    const PlanPeriod period = ComputePlanPeriod(kind, plan->planDate, lang.planKindCaptions().value(kind - 1));
    PlanLinks links(dm);

    document.clear();
    BodyFormat::prepare(document);
    QTextCursor cursor(&document);
    // A block after a heading starts plain, not as a second heading.
    const auto plainBlock = [&cursor] { cursor.insertBlock(QTextBlockFormat(), QTextCharFormat()); };
    const QString stateCode = plan->status.trimmed();
    bool known = false;
    const int state = stateCode.toInt(&known);
    // Only the states 0 to 3 have a caption key; any other state shows its trimmed stored text.
    const QString stateText =
        known && state >= 0 && state < 4 ? lang.text(QStringLiteral("Lang_Plan_State_%1").arg(state)) : stateCode;
    // All six values go into one arg() call, which fills the places in a single pass. With chained
    // calls a "%2" inside a plan title would be taken for a place to fill. Each value is escaped
    // because insertHtml parses the result.
    cursor.insertHtml(QStringLiteral("<h1>%1</h1><p>%2<br/>%3: %4<br/>%5: %6</p>")
                          .arg(esc(plan->title), esc(period.line), esc(text("Lang_Plan_State")), esc(stateText),
                               esc(text("Lang_Review_Progress")), esc(progressText(links.progressOf(planId)))));

    // The bodies keep their own formatting; one that cannot be read is left out with a note.
    const std::array<std::pair<const QByteArray*, const char*>, 3> bodies{{{&plan->main, "Lang_Plan_MainPlan"},
                                                                           {&plan->capability, "Lang_Plan_capability"},
                                                                           {&plan->summary, "Lang_Plan_PlanZJ"}}};
    for (const auto& [bytes, caption] : bodies) {
        plainBlock();
        cursor.insertHtml(QStringLiteral("<h2>%1</h2>").arg(esc(text(caption))));
        plainBlock();
        // Each body is read into a document of its own and copied over only when that worked, so
        // an unreadable one adds nothing but the note and the other sections still follow.
        BodyDocument body;
        BodyFormat::prepare(body);
        if (BodyFormat::fromBytes(body, *bytes))
            cursor.insertFragment(QTextDocumentFragment(&body));
        else
            cursor.insertText(text("Lang_Review_BodyUnreadable"));
    }

    const QList<TaskCodeEntry> states = TaskCodes::entries(TaskCodeField::Status, lang);
    const QList<TaskCodeEntry> priorities = TaskCodes::entries(TaskCodeField::Priority, lang);
    QList<QStringList> taskRows;
    // The whole list is loaded although at most MaxRows tasks become rows, because its full size
    // is needed for the line about rows left out.
    const QList<LinkedTask> tasks = links.tasksOfPlan(planId);
    for (const LinkedTask& task : tasks.mid(0, MaxRows))
        taskRows.append({task.title, captionOf(states, task.status), dayText(task.start), dayText(task.end),
                         captionOf(priorities, task.priority)});
    // Writes one section: heading, then the table or a line saying that nothing is listed. total
    // is the size before the cut to MaxRows; with 620 tasks, 500 rows are shown and the closing
    // line names 120.
    const auto addList = [&](const char* caption, const QStringList& headers, const QList<QStringList>& rows,
                             qsizetype total) {
        plainBlock();
        cursor.insertHtml(QStringLiteral("<h2>%1</h2>").arg(esc(text(caption))));
        plainBlock();
        if (rows.isEmpty()) {
            cursor.insertText(text("Lang_Review_NoneListed"));
            return;
        }
        cursor.insertHtml(tableHtml(headers, rows));
        if (total > rows.size()) {
            plainBlock();
            cursor.insertText(text("Lang_Review_LeftOut").arg(total - rows.size()));
        }
    };
    addList("Lang_Review_Tasks",
            {text("Lang_Review_Task"), text("Lang_Review_Status"), text("Lang_Review_Start"), text("Lang_Review_End"),
             text("Lang_Review_Priority")},
            taskRows, tasks.size());

    // Plans of the smaller kinds whose period lies inside this one's; a life plan holds every plan.
    QList<QStringList> nestedRows;
    qsizetype nestedTotal = 0;
    // For a day plan or an unknown kind no query runs; the section still appears, with the line
    // for an empty list.
    if (PlanKind::isKnown(kind) && kind < PlanKind::Day) {
        const QList<LinkedPlan> nested = PlanStore(dm).nestedIn(kind, period);
        nestedTotal = nested.size();
        QList<qint64> ids;
        const QStringList kindNames = lang.planKindCaptions();
        // The ids are collected first so that one progressOf call covers all shown plans, instead
        // of one call per row. Inside both loops plan means the nested plan and hides the outer
        // one.
        for (const LinkedPlan& plan : nested.mid(0, MaxRows))
            ids.append(plan.planId);
        const QHash<qint64, PlanProgress> progress = links.progressOf(ids);
        // Takes the same first MaxRows plans as the loop above, so each row's id was asked for. A
        // plan missing from the hash gets a default PlanProgress.
        for (const LinkedPlan& plan : nested.mid(0, MaxRows))
            nestedRows.append({plan.title, kindNames.value(plan.kind - 1), DateText::fromDate(plan.first),
                               DateText::fromDate(plan.last), progressText(progress.value(plan.planId))});
    }
    addList("Lang_Review_Nested",
            {text("Lang_Review_Plan"), text("Lang_Review_Kind"), text("Lang_Review_Start"), text("Lang_Review_End"),
             text("Lang_Review_Progress")},
            nestedRows, nestedTotal);

    QList<QStringList> itemRows;
    qsizetype itemTotal = 0;
    // Without a valid period there is no range to ask for, and the section reports an empty list.
    if (period.first.isValid()) {
        // The store is created and loaded at first need and then kept; later build calls on the
        // same PlanPage do not call reload again. TPlanPageForm makes a new PlanPage for each
        // window, so each window loads the calendar anew.
        if (!m_calendar) {
            m_calendar = std::make_unique<CalendarStore>(dm);
            m_calendar->reload();
        }
        // The range ends at the start of the day after the last one, so the last day is covered in
        // full: 1 to 7 March runs from 1 March 00:00 to 8 March 00:00.
        const QList<SchedulerItem> items =
            m_calendar->itemsBetween(period.first.startOfDay(), period.last.addDays(1).startOfDay());
        itemTotal = items.size();
        const QString allDay = text("Lang_Review_AllDay");
        for (const SchedulerItem& item : items.mid(0, MaxRows)) {
            // An all-day item shows its start date and a label. For others the first 16 characters
            // of the start are kept, which cuts "2024-03-05 09:30:00" to "2024-03-05 09:30",
            // followed by the end's time. The QString casts give both branches one type even where
            // + yields a string builder.
            const QString when = item.allDay
                                     ? QString(DateText::fromDate(item.start.date()) + u' ' + allDay)
                                     : QString(DateText::fromDateTime(item.start).left(16) + QStringLiteral(" - ") +
                                               item.end.time().toString(QStringLiteral("HH:mm")));
            itemRows.append({when, item.subject, item.location});
        }
    }
    addList("Lang_Review_Items", {text("Lang_Review_When"), text("Lang_Review_Subject"), text("Lang_Review_Location")},
            itemRows, itemTotal);
    return true;
}

TPlanPageForm::TPlanPageForm(AppContext& context, qint64 planId, QWidget* parent)
    : QDialog(parent), m_context(context), m_view(new QTextBrowser(this)), m_print(new QPushButton(this)),
      m_preview(new QPushButton(this)), m_pdf(new QPushButton(this)), m_close(new QPushButton(this))
{
    setObjectName(QStringLiteral("TPlanPageForm"));
    resize(760, 640);
    const LanguageStrings& lang = context.language;
    setWindowTitle(lang.text(QStringLiteral("Lang_Review_PageCaption")));
    m_view->setObjectName(QStringLiteral("PageView"));
    m_print->setObjectName(QStringLiteral("ButtonPrint"));
    m_preview->setObjectName(QStringLiteral("ButtonPreview"));
    m_pdf->setObjectName(QStringLiteral("ButtonPdf"));
    m_close->setObjectName(QStringLiteral("ButtonClose"));
    m_print->setText(lang.text(QStringLiteral("Lang_Review_Print")));
    m_preview->setText(lang.text(QStringLiteral("Lang_Review_Preview")));
    m_pdf->setText(lang.text(QStringLiteral("Lang_Review_Pdf")));
    m_close->setText(lang.text(QStringLiteral("Lang_Public_Close")));
    m_view->setAccessibleName(windowTitle());
    // A click on a link inside a body must not make the view load the target in place of the page.
    m_view->setOpenLinks(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_print, m_preview, m_pdf}) {
        // Buttons in a dialog are auto-default unless told otherwise, and Enter could then start
        // printing. The close button keeps the setting, so Enter goes to it.
        button->setAutoDefault(false);
        button->setAccessibleName(button->text());
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_view, 1);

    // setDocument does not take ownership, so the view is made the parent and deletes the document
    // with itself. The page is filled before the view gets it. When build fails the document stays
    // empty and m_built is false.
    auto* document = new BodyDocument(m_view);
    PlanPage page(context);
    m_built = page.build(planId, *document);
    m_view->setDocument(document);

    // The default chooser, which setFileChooser can replace; it must return an empty text for a
    // cancelled choice.
    m_chooseFile = [this](QWidget* owner) {
        return QFileDialog::getSaveFileName(owner, m_pdf->text(), QString(), QStringLiteral("PDF (*.pdf)"));
    };
    connect(m_print, &QPushButton::clicked, this, &TPlanPageForm::ButtonPrintClick);
    connect(m_preview, &QPushButton::clicked, this, &TPlanPageForm::ButtonPreviewClick);
    connect(m_pdf, &QPushButton::clicked, this, &TPlanPageForm::ButtonPdfClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

TPlanPageForm::~TPlanPageForm() = default;

void TPlanPageForm::execute(AppContext& context, qint64 planId, QWidget* parent)
{
    TPlanPageForm form(context, planId, parent);
    // The constructor cannot report a missing plan by a result, so the flag is checked before exec
    // and the window is never shown empty.
    if (!form.hasPage()) {
        context.prompter.warning(context.language.text(QStringLiteral("Lang_Review_PlanGone")));
        return;
    }
    form.exec();
}

// The reference belongs to the view's document and must not outlive the form.
QTextDocument& TPlanPageForm::document() const
{
    return *m_view->document();
}

void TPlanPageForm::ButtonPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // The dialog writes the user's settings into the printer it is given, so the same object is
    // then used for printing.
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        document().print(&printer);
}

void TPlanPageForm::ButtonPreviewClick()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // The preview emits this each time it needs its pages, for instance after a change of
    // orientation, so the document is rendered again for the printer passed in.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { document().print(target); });
    preview.exec();
}

void TPlanPageForm::ButtonPdfClick()
{
    QString path = m_chooseFile(this);
    if (path.isEmpty())
        return;
    // "plan" becomes "plan.pdf", while "plan.PDF" stays as typed. The warning below names the
    // completed path.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    if (!writePdf(path))
        m_context.prompter.warning(m_context.language.text(QStringLiteral("Lang_Review_PdfFailed")).arg(path));
}

bool TPlanPageForm::writePdf(const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    if (!printer.isValid())
        return false;
    document().print(&printer);
    // QTextDocument::print returns nothing, so the result is judged by the file: it must exist and
    // hold at least one byte.
    QFile file(path);
    return file.exists() && file.size() > 0;
}
