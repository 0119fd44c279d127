#include "mainwindow/HelpForm.h"

#include "shared/PublicFunc.h"
#include "ui_HelpForm.h"
#include "widgets/keyboard/ModalCompanion.h"

#include <QFileInfo>
#include <QHelpEngineCore>
#include <QKeyEvent>
#include <QStyle>
#include <QTextDocument>

namespace {
constexpr int kUrlRole = Qt::UserRole;

QString pageTitle(const QByteArray& html)
{
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    return document.metaInformation(QTextDocument::DocumentTitle);
}
} // namespace

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window), m_ui(std::make_unique<Ui::THelpForm>())
{
    m_ui->setupUi(this);
    // An open help window must not keep the program running once its own windows have closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_ui->ButtonBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_ui->ButtonForward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_ui->ButtonHome->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    m_ui->Splitter->setStretchFactor(1, 1);

    connect(m_ui->ButtonBack, &QToolButton::clicked, m_ui->HelpBrowser, &QTextBrowser::backward);
    connect(m_ui->ButtonForward, &QToolButton::clicked, m_ui->HelpBrowser, &QTextBrowser::forward);
    connect(m_ui->ButtonHome, &QToolButton::clicked, this, &THelpForm::ButtonHomeClick);
    connect(m_ui->HelpBrowser, &QTextBrowser::backwardAvailable, m_ui->ButtonBack, &QToolButton::setEnabled);
    connect(m_ui->HelpBrowser, &QTextBrowser::forwardAvailable, m_ui->ButtonForward, &QToolButton::setEnabled);
    connect(m_ui->HelpBrowser, &QTextBrowser::sourceChanged, this, &THelpForm::HelpBrowserSourceChanged);
    connect(m_ui->IndexList, &QListWidget::itemClicked, this, &THelpForm::IndexListItemClicked);
    connect(m_ui->IndexList, &QListWidget::itemActivated, this, &THelpForm::IndexListItemClicked);
    connect(m_ui->ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->SearchEdit, &QLineEdit::textEdited, this, &THelpForm::SearchEditChanged);
    connect(m_ui->SearchEdit, &QLineEdit::returnPressed, this, [this] { FindText(m_ui->SearchEdit->text()); });
}

THelpForm::~THelpForm()
{
    // The browser asks the engine for resources until it goes; detach it before the engine is destroyed.
    m_ui->HelpBrowser->setHelpEngine(nullptr);
}

bool THelpForm::ShowPage(const QString& helpFile, const QString& page)
{
    const QString file = QFileInfo(helpFile).absoluteFilePath();
    const bool newFile = file != m_helpFile;
    if (newFile && !LoadHelpFile(file))
        return false;
    const QUrl url = PageUrl(page);
    if (url.isEmpty() || m_engine->fileData(url).isEmpty())
        return false;
    m_ui->HelpBrowser->setSource(url, QTextDocument::HtmlResource);
    if (newFile) {
        // The history may only lead to pages of the file in use.
        m_ui->HelpBrowser->clearHistory();
    }
    return true;
}

QString THelpForm::currentPage() const
{
    return m_ui->HelpBrowser->source().fileName();
}

QString THelpForm::currentTitle() const
{
    return m_ui->HelpBrowser->documentTitle();
}

bool THelpForm::LoadHelpFile(const QString& helpFile)
{
    if (!m_collectionFolder.isValid())
        return false;
    if (!m_engine) {
        m_engine = std::make_unique<QHelpEngineCore>(m_collectionFolder.filePath(QStringLiteral("help.qhc")));
        // A read-only engine would refuse to register the help file.
        m_engine->setReadOnly(false);
        if (!m_engine->setupData()) {
            m_engine.reset();
            return false;
        }
    }
    m_ui->HelpBrowser->setHelpEngine(nullptr);
    m_ui->HelpBrowser->clear();
    m_ui->IndexList->clear();
    m_pages.clear();
    m_helpFile.clear();
    for (const QString& name : m_engine->registeredDocumentations())
        m_engine->unregisterDocumentation(name);

    if (!m_engine->registerDocumentation(helpFile))
        return false;
    const QString name = QHelpEngineCore::namespaceName(helpFile);
    for (const QUrl& url : m_engine->files(name, QString(), QStringLiteral("htm")))
        m_pages.append(url);
    if (m_pages.isEmpty())
        return false;

    m_helpFile = helpFile;
    m_ui->HelpBrowser->setHelpEngine(m_engine.get());
    FillIndex();
    return true;
}

QUrl THelpForm::PageUrl(const QString& page) const
{
    for (const QUrl& url : m_pages) {
        if (url.fileName() == page)
            return url;
    }
    return {};
}

void THelpForm::FillIndex()
{
    // The pages of the topic table first, in its order, then any further page of the file.
    QList<QUrl> ordered;
    for (const QString& page : HelpTopic::allPages()) {
        const QUrl url = PageUrl(page);
        if (!url.isEmpty())
            ordered.append(url);
    }
    for (const QUrl& url : m_pages) {
        if (!ordered.contains(url))
            ordered.append(url);
    }
    for (const QUrl& url : ordered) {
        QString title = pageTitle(m_engine->fileData(url));
        if (title.isEmpty())
            title = url.fileName();
        auto* item = new QListWidgetItem(title, m_ui->IndexList);
        item->setData(kUrlRole, url);
    }
}

void THelpForm::ButtonHomeClick()
{
    const QUrl url = PageUrl(HelpTopic::pageFor(HelpTopic::Introduction));
    if (!url.isEmpty())
        m_ui->HelpBrowser->setSource(url, QTextDocument::HtmlResource);
}

void THelpForm::IndexListItemClicked(QListWidgetItem* item)
{
    const QUrl url = item->data(kUrlRole).toUrl();
    if (url != m_ui->HelpBrowser->source())
        m_ui->HelpBrowser->setSource(url, QTextDocument::HtmlResource);
}

void THelpForm::HelpBrowserSourceChanged(const QUrl& url)
{
    const QString title = m_ui->HelpBrowser->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Daycairn") : title + QStringLiteral(" - Daycairn"));
    // The browser may keep an address as it was written in a link, relative to the page before.
    const QUrl page = PageUrl(url.fileName());
    for (int row = 0; row < m_ui->IndexList->count(); ++row) {
        QListWidgetItem* item = m_ui->IndexList->item(row);
        if (!page.isEmpty() && item->data(kUrlRole).toUrl() == page) {
            m_ui->IndexList->setCurrentItem(item);
            return;
        }
    }
    m_ui->IndexList->clearSelection();
}

bool THelpForm::FindText(const QString& text)
{
    QTextBrowser* browser = m_ui->HelpBrowser;
    if (text.isEmpty())
        return false;
    if (browser->find(text))
        return true;
    // From the top again after the last place.
    QTextCursor top = browser->textCursor();
    top.movePosition(QTextCursor::Start);
    browser->setTextCursor(top);
    return browser->find(text);
}

void THelpForm::SearchEditChanged()
{
    // Typing searches from the top of the page, so that the first place of the text shows.
    QTextCursor top = m_ui->HelpBrowser->textCursor();
    top.movePosition(QTextCursor::Start);
    m_ui->HelpBrowser->setTextCursor(top);
    FindText(m_ui->SearchEdit->text());
}

void THelpForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool THelpForm::event(QEvent* event)
{
    // Help opened from a modal editor is read, searched and closed while the editor stays open.
    if (event->type() == QEvent::WindowBlocked)
        ModalCompanion::follow(*this);
    return QWidget::event(event);
}
