// File commands: the body as a file of its own (new, open, save, export) and its printing.
#include "widgets/richedit/ActionListRichEdit.h"

#include "core/common/BodyFormat.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocumentWriter>

// Registers the file and print actions and moves the body between the editor's document and files
// or a printer. m_fileName ties opening to saving: it names the file that Save writes to, and
// while it is empty Save asks for a name. openBody() and exportBody() do the reading and writing
// and report success, and the commands around them show the dialogs and beep on failure. Printing,
// preview, quick print and page setup share m_printer, which is created by whichever of them needs
// it first.
void ActionListRichEdit::addFileCommands()
{
    using A = ActionListRichEdit;
    const char* file = "RVE File";
    add("rvActionNew1", file, "Lang_RichEdit_CmdNew", QKeySequence(Qt::CTRL | Qt::Key_N), &A::fileNew);
    add("rvActionOpen1", file, "Lang_RichEdit_CmdOpen", QKeySequence(Qt::CTRL | Qt::Key_O), &A::fileOpen);
    add("rvActionSave1", file, "Lang_RichEdit_CmdSave", QKeySequence(Qt::CTRL | Qt::Key_S), &A::fileSave);
    add("rvActionSaveAs1", file, "Lang_RichEdit_CmdSaveAs", {}, &A::fileSaveAs);
    add("rvActionExport1", file, "Lang_RichEdit_CmdExport", {}, &A::fileExport);
    add("rvActionPrintPreview1", file, "Lang_RichEdit_CmdPrintPreview", {}, &A::filePrintPreview);
    add("rvActionPrint1", file, "Lang_RichEdit_CmdPrint", QKeySequence(Qt::CTRL | Qt::Key_P), &A::filePrint);
    add("rvActionQuickPrint1", file, "Lang_RichEdit_CmdQuickPrint", {}, &A::fileQuickPrint);
    add("rvActionPageSetup1", file, "Lang_RichEdit_CmdPageSetup", {}, &A::filePageSetup);
}

// File commands work on the body as a file of its own.
void ActionListRichEdit::fileNew()
{
    m_editor->clearBody();
    // With the name gone, the next Save asks for one instead of overwriting the file opened
    // before.
    m_fileName.clear();
}

bool ActionListRichEdit::openBody(const QString& path)
{
    if (!m_editor)
        return false;
    QString refused;
    const QByteArray bytes = RichBodyEdit::readRegularFile(path, RichBodyEdit::MaxBodyFileBytes, &refused);
    // A refusal is told by the reason text and not by empty bytes. The check comes before any
    // change to the document, so a refused file leaves the body as it was.
    if (!refused.isEmpty())
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("txt")) {
        m_editor->clearBody();
        m_editor->insertPlainText(QString::fromUtf8(bytes));
        return true;
    }
    QString error;
    if (!BodyFormat::fromBytes(*m_editor->document(), bytes, &error))
        return false;
    // The name is taken over only once the bytes have been converted; after a failure Save still
    // points to the earlier file.
    m_fileName = path;
    return true;
}

// The suffix alone picks the format, without regard to case: "Report.PDF" is written as PDF. A
// name with another suffix than pdf, odt or txt, or with none, gets the bytes of BodyFormat.
bool ActionListRichEdit::exportBody(const QString& path)
{
    if (!m_editor)
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    QTextDocument* document = m_editor->document();
    if (suffix == QLatin1String("pdf")) {
        QPdfWriter writer(path);
        // PDF pages are A4 whatever the page setup says, since that is held in m_printer, which is
        // not used here.
        writer.setPageSize(QPageSize(QPageSize::A4));
        document->print(&writer);
        return QFileInfo(path).size() > 0;
    }
    if (suffix == QLatin1String("odt")) {
        QTextDocumentWriter writer(path, "ODF");
        return writer.write(document);
    }
    // QSaveFile writes to a temporary file and puts it in place on commit(). A failed write makes
    // commit() return false and leaves an existing file at this path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(suffix == QLatin1String("txt") ? document->toPlainText().toUtf8() : BodyFormat::toBytes(*document));
    return file.commit();
}

void ActionListRichEdit::fileOpen()
{
    const QString path = QFileDialog::getOpenFileName(m_editor, text("Lang_RichEdit_Open"), QString(),
                                                      text("Lang_RichEdit_FilterHtmlText"));
    if (!path.isEmpty() && !openBody(path))
        QApplication::beep();
}

void ActionListRichEdit::fileSave()
{
    if (m_fileName.isEmpty())
        fileSaveAs();
    else if (!exportBody(m_fileName))
        QApplication::beep();
}

void ActionListRichEdit::fileSaveAs()
{
    const QString path = QFileDialog::getSaveFileName(m_editor, text("Lang_RichEdit_SaveAs"), m_fileName,
                                                      text("Lang_RichEdit_FilterHtml"));
    if (path.isEmpty())
        return;
    // The name changes only after a successful write, so a failed or cancelled Save As keeps the
    // old one.
    if (exportBody(path))
        m_fileName = path;
    else
        QApplication::beep();
}

void ActionListRichEdit::fileExport()
{
    const QString path = QFileDialog::getSaveFileName(m_editor, text("Lang_RichEdit_Export"), QString(),
                                                      text("Lang_RichEdit_FilterExport"));
    // m_fileName stays as it is: an export to PDF does not turn later saves into PDF.
    if (!path.isEmpty() && !exportBody(path))
        QApplication::beep();
}

bool ActionListRichEdit::printBodyTo(QPrinter& printer)
{
    if (!m_editor)
        return false;
    m_editor->document()->print(&printer);
    return true;
}

bool ActionListRichEdit::printBody()
{
    if (!m_editor)
        return false;
    // The printer outlives the dialog, so settings chosen here also hold for later prints, the
    // preview and Quick Print.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(m_printer.get(), m_editor);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return printBodyTo(*m_printer);
}

bool ActionListRichEdit::printPreviewBody()
{
    if (!m_editor)
        return false;
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(m_printer.get(), m_editor);
    // The dialog asks for its pages through this signal while exec() runs, so the connection has
    // to be made first.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { printBodyTo(*printer); });
    dialog.exec();
    return true;
}

void ActionListRichEdit::filePrintPreview()
{
    printPreviewBody();
}

void ActionListRichEdit::filePrint()
{
    printBody();
}

void ActionListRichEdit::fileQuickPrint()
{
    // No dialog is shown: the print uses the settings left in m_printer, or the defaults of a new
    // printer.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printBodyTo(*m_printer);
}

void ActionListRichEdit::filePageSetup()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageSetupDialog dialog(m_printer.get(), m_editor);
    dialog.exec();
}
