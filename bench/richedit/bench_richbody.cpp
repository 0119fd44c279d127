// Save and load of a large body (2,000 paragraphs, 30 tables, 20 pictures, about 5 MB stored) through the
// body editor and its stored form, against a bare QTextDocument toHtml/setHtml of the same document.
// Typing in such a body in a window with the menu bar and formatting bar of the editors (key event to repaint
// done) against a bare QTextEdit holding the same document, and opening a window with three such bodies
// against three bare setHtml calls.
// Run offscreen: QT_QPA_PLATFORM=offscreen ./bench_richbody [repeats]

#include "core/common/BodyFormat.h"
#include "core/language/Language.h"
#include "widgets/richedit/ActionListRichEdit.h"
#include "widgets/richedit/RichBodyEdit.h"
#include "widgets/richedit/RichFormatBar.h"
#include "widgets/richedit/RichMenuBar.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTextTable>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int Paragraphs = 2000;
constexpr int Tables = 30;
constexpr int Pictures = 20;

// Noise does not compress, so each picture keeps its size when stored as PNG.
QImage noisePicture(QRandomGenerator& random, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    return image;
}

void buildLargeBody(RichBodyEdit& edit)
{
    QRandomGenerator random(20240306);
    edit.clearBody();
    const QString words = QStringLiteral("Plan the week, review tasks, call the garden centre about the order; ");
    for (int p = 0; p < Paragraphs; ++p) {
        QTextCursor cursor = edit.textCursor();
        if (p > 0)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        QTextCharFormat plain;
        cursor.insertText(QStringLiteral("Paragraph %1: ").arg(p) + words, plain);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        bold.setForeground(QColor::fromHsv(p % 360, 200, 160));
        cursor.insertText(QStringLiteral("bold part "), bold);
        QTextCharFormat italic;
        italic.setFontItalic(true);
        italic.setFontPointSize(8 + p % 8);
        cursor.insertText(words + words, italic);
        edit.setTextCursor(cursor);
        if (p % (Paragraphs / Tables) == Paragraphs / Tables / 2 && p / (Paragraphs / Tables) < Tables) {
            cursor.insertBlock();
            edit.setTextCursor(cursor);
            QTextTable* table = edit.insertBodyTable(4, 4);
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c)
                    table->cellAt(r, c).firstCursorPosition().insertText(QStringLiteral("Cell %1.%2").arg(r).arg(c));
            }
            edit.moveCursor(QTextCursor::End);
        }
        if (p % (Paragraphs / Pictures) == 0) {
            edit.moveCursor(QTextCursor::End);
            edit.insertPicture(noisePicture(random, 220));
        }
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * share))];
}

// Times each key: the press and release delivered, then the editor's viewport painted.
std::vector<double> typeInto(QTextEdit& edit, int keys)
{
    QTextCursor cursor(edit.document());
    cursor.setPosition(edit.document()->characterCount() / 2);
    edit.setTextCursor(cursor);
    edit.ensureCursorVisible();
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < keys; ++i) {
        const QString text(QChar(u'a' + i % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, text);
        timer.start();
        QApplication::sendEvent(edit.viewport(), &press);
        QApplication::sendEvent(edit.viewport(), &release);
        QApplication::processEvents();
        edit.viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

// A window as the editors build it: menu bar, formatting bar and bodies.
struct EditorWindow
{
    EditorWindow(ActionListRichEdit& list, const LanguageStrings& language, int bodies)
    {
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new RichFormatBar(RichFormatBar::Kind::RecordEditor, list);
        layout->addWidget(bar);
        for (int i = 0; i < bodies; ++i) {
            auto* body = new RichBodyEdit;
            layout->addWidget(body);
            bar->bindBody(body, i + 1);
            edits.push_back(body);
        }
        RichMenuBar::install(window, list, language);
    }
    QWidget window;
    std::vector<RichBodyEdit*> edits;
};

double milliseconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;

    RichBodyEdit source;
    buildLargeBody(source);
    const QByteArray stored = BodyFormat::toBytes(*source.document());

    // Each run times the stored form against the bare document, and a load into an editor as the body
    // fields do it (the caret placed at the start, which lays the document out) against a bare load that
    // is laid out too.
    std::vector<double> bodySave, bodyLoad, editorLoad, bareSave, bareLoad, bareLaidOut;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray bytes = BodyFormat::toBytes(*source.document());
        bodySave.push_back(milliseconds(timer));

        timer.start();
        const QString html = source.document()->toHtml();
        bareSave.push_back(milliseconds(timer));

        QString error;
        {
            BodyDocument target;
            timer.start();
            if (!BodyFormat::fromBytes(target, bytes, &error)) {
                std::fprintf(stderr, "load failed: %s\n", qPrintable(error));
                return 1;
            }
            bodyLoad.push_back(milliseconds(timer));
        }
        {
            QTextDocument bare;
            timer.start();
            bare.setHtml(html);
            bareLoad.push_back(milliseconds(timer));
        }
        {
            RichBodyEdit target;
            timer.start();
            target.clearBody();
            BodyFormat::fromBytes(*target.document(), bytes, &error);
            target.document()->setModified(false);
            target.moveCursor(QTextCursor::Start);
            editorLoad.push_back(milliseconds(timer));
        }
        {
            QTextDocument bare;
            timer.start();
            bare.setHtml(html);
            bare.documentLayout()->documentSize();
            bareLaidOut.push_back(milliseconds(timer));
        }
    }

    // Typing: the same document in an editor window and in a bare QTextEdit, both shown.
    ActionListRichEdit list;
    LanguageStrings language;
    const int keys = 100 * repeats;
    std::vector<double> typed, typedBare;
    {
        EditorWindow editor(list, language, 1);
        RichBodyEdit& body = *editor.edits.front();
        body.clearBody();
        QString error;
        BodyFormat::fromBytes(*body.document(), stored, &error);
        editor.window.resize(900, 700);
        editor.window.show();
        body.setFocus();
        QApplication::processEvents();
        typed = typeInto(body, keys);

        QTextEdit bare;
        bare.setHtml(source.document()->toHtml());
        bare.resize(900, 640);
        bare.show();
        bare.setFocus();
        QApplication::processEvents();
        typedBare = typeInto(bare, keys);
    }

    // Opening: a window with three bodies loaded as the editors load them, against three bare setHtml calls.
    std::vector<double> opened, openedBare;
    const QString html = source.document()->toHtml();
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        {
            EditorWindow editor(list, language, 3);
            QString error;
            for (RichBodyEdit* body : editor.edits) {
                body->clearBody();
                BodyFormat::fromBytes(*body->document(), stored, &error);
                body->document()->setModified(false);
                body->moveCursor(QTextCursor::Start);
            }
            opened.push_back(milliseconds(timer));
        }
        timer.start();
        for (int j = 0; j < 3; ++j) {
            QTextDocument bare;
            bare.setHtml(html);
        }
        openedBare.push_back(milliseconds(timer));
    }

    const auto report = [](const char* what, double ours, double bare) {
        std::printf("%-34s %8.1f ms  bare %8.1f ms  ratio %.2f\n", what, ours, bare, ours / bare);
    };
    std::printf("body: %d paragraphs, %d tables, %d pictures, %.2f MB stored; median of %d runs\n", Paragraphs, Tables,
                Pictures, double(stored.size()) / 1048576.0, repeats);
    report("save (toBytes / toHtml)", median(bodySave), median(bareSave));
    report("load (fromBytes / setHtml)", median(bodyLoad), median(bareLoad));
    report("save+load (goal: ratio < 1.30)", median(bodySave) + median(bodyLoad), median(bareSave) + median(bareLoad));
    report("editor load, laid out", median(editorLoad), median(bareLaidOut));
    std::printf("typing, %d keys:\n", keys);
    report("  key to repaint, median (goal < 1.20)", median(typed), median(typedBare));
    report("  key to repaint, 99th percentile", percentile(typed, 0.99), percentile(typedBare, 0.99));
    report("open window, three bodies", median(opened), median(openedBare));
    return 0;
}
