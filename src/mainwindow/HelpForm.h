#pragma once

#include <QList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>
#include <memory>

class QHelpEngineCore;
class QKeyEvent;
class QListWidgetItem;

namespace Ui {
class THelpForm;
}

/// The program's help window: one page of a Qt help file at a time, with back, forward, home and an index of
/// the file's pages, a search in the page and a Close button. One window serves the whole run; each request shows it
/// again on the asked page. It stays usable over a modal window (an editor whose Help was pressed).
class THelpForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(THelpForm)

public:
    explicit THelpForm(QWidget* parent = nullptr);
    ~THelpForm() override;

    /// Shows the page (a file name such as "Task.htm", letter case counting) of the help file. False when the
    /// file cannot be read as a help file (the window is then left empty) or holds no such page (the window
    /// keeps the page it showed).
    bool ShowPage(const QString& helpFile, const QString& page);

    /// The help file in use, empty before the first page.
    const QString& helpFile() const { return m_helpFile; }
    /// The file name of the page shown, empty before the first page.
    QString currentPage() const;
    /// The title of the page shown.
    QString currentTitle() const;
    /// Selects the next place of text in the page after the selection, from the top again after the last;
    /// false when the page does not hold it.
    bool FindText(const QString& text);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool LoadHelpFile(const QString& helpFile);
    QUrl PageUrl(const QString& page) const;
    void FillIndex();
    void ButtonHomeClick();
    void IndexListItemClicked(QListWidgetItem* item);
    void HelpBrowserSourceChanged(const QUrl& url);
    void SearchEditChanged();

    std::unique_ptr<Ui::THelpForm> m_ui;
    // The engine keeps its register of help files in a collection file; a private one keeps it out of the
    // user's settings and leaves nothing behind.
    QTemporaryDir m_collectionFolder;
    std::unique_ptr<QHelpEngineCore> m_engine;
    QString m_helpFile;
    QList<QUrl> m_pages;
};
