#pragma once

#include "core/sync/SyncSettings.h"
#include "core/sync/SyncTypes.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

struct AppContext;
class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QThread;
class QToolBar;
class QWidget;

/// Asks for the server password where the secret store has none; nullopt when the user cancels.
class SyncPasswordAsker
{
public:
    virtual ~SyncPasswordAsker() = default;
    virtual std::optional<QString> askPassword(const QString& prompt) = 0;
};

/// Asks with a password dialog over a window.
class DialogPasswordAsker final : public SyncPasswordAsker
{
public:
    explicit DialogPasswordAsker(QWidget* parent) : m_parent(parent) {}
    std::optional<QString> askPassword(const QString& prompt) override;

private:
    QWidget* m_parent;
};

/// When and how the main window syncs: at login, by the Sync command, every N minutes and after saves.
/// Each sync runs on a thread of its own with its own connection to the database, so the window never
/// waits; the status bar shows progress and the last result. Being offline is a quiet state.
class SyncController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncController)

public:
    enum class Trigger
    {
        Login,
        User,
        Timer,
        AfterSave
    };

    SyncController(AppContext& context, SyncPasswordAsker& asker, QObject* parent = nullptr);
    ~SyncController() override;

    /// Puts the Sync command into the menu and the toolbars and the status into the window's status bar.
    void attach(QMainWindow& window, QMenu& menu, const QList<QToolBar*>& toolbars);
    /// Starts a sync unless one runs; background triggers do nothing without settings or when offline.
    void start(Trigger trigger);
    bool isRunning() const { return m_thread != nullptr; }
    const QString& status() const { return m_status; }
    QAction* syncAction() const { return m_action; }
    /// Sets the Sync command's caption in the language in effect: Stop Sync while a sync runs.
    void ApplyLanguage();

Q_SIGNALS:
    void statusChanged(const QString& text);
    /// A sync ended; records may have changed.
    void finished(const SyncResult& result);

private:
    QString text(const char* key) const;
    void setStatus(const QString& text);
    void syncActionTriggered();
    void minuteTick();
    void watchTick();
    void finish(const SyncResult& result, const SyncSettings& used, Trigger trigger);

    AppContext& m_context;
    SyncPasswordAsker& m_asker;
    QAction* m_action = nullptr;
    QPointer<QLabel> m_label;
    QTimer m_minutes;   // counts minutes for the sync every N minutes
    QTimer m_watch;     // looks for saves
    QTimer m_afterSave; // waits for saves to settle
    int m_minutesSince = 0;
    qint64 m_seenWrites = -1;
    bool m_offline = false;
    QString m_status;
    QString m_password; // for this run of the program only
    QThread* m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    bool m_pending = false; // saves came while a sync ran
};
