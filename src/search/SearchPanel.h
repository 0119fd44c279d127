#pragma once

#include "core/storage/SearchIndex.h"

#include <QTimer>
#include <QWidget>

struct AppContext;
class CalendarStore;
class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMainWindow;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

/// The search of the main window: a field whose results show as the user types, grouped by module (calendar
/// items, tasks, plans), each with its date and the matching text; Enter or a double click opens the record
/// in its own editor.
class SearchPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchPanel)

public:
    SearchPanel(AppContext& context, CalendarStore& store, QWidget* parent = nullptr);
    ~SearchPanel() override;

    /// Puts the panel into a window as a dock, with a Search entry (Ctrl+F) on each of the toolbars that
    /// shows it and puts the focus into the field.
    void attachTo(QMainWindow& window, const QList<QToolBar*>& toolbars);
    /// Sets the texts of the panel and its entry in the language in effect.
    void ApplyLanguage();
    /// Reads the records an older data folder holds into the index, with a progress bar and Cancel when
    /// there are many; what is left is read at the next login.
    void buildPendingIndex();
    /// Runs the search of the field's text now; typing runs it a moment after the last key.
    void runSearch();
    /// Runs the search again when the database changed since it last ran.
    void refreshIfChanged();

    QLineEdit* field() const { return m_field; }
    QTreeWidget* results() const { return m_results; }
    QAction* searchAction() const { return m_searchAction; }
    /// The hits of the last search, best first.
    const QList<SearchHit>& hits() const { return m_hits; }

Q_SIGNALS:
    /// An editor opened from the results closed after changing its record.
    void recordEdited(SearchHit::Module module);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SearchFieldTextChanged();
    void SearchFieldReturnPressed();
    void ResultsItemActivated(QTreeWidgetItem* item);
    void ResultsItemSelectionChanged();
    void SearchActionTriggered();
    void openHit(const SearchHit& hit);
    QString text(const char* key) const;

    AppContext& m_context;
    CalendarStore& m_store;
    SearchIndex m_index;
    QLineEdit* m_field;
    QTreeWidget* m_results;
    QLabel* m_status;
    QAction* m_searchAction;
    QDockWidget* m_dock = nullptr;
    QTimer m_typingTimer;
    QList<SearchHit> m_hits;
    qint64 m_searchStamp = -1; // the database's change stamp when the results were read
};
