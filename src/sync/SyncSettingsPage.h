#pragma once

#include "core/sync/CalDavClient.h"
#include "core/sync/SyncTypes.h"

#include <QWidget>
#include <atomic>
#include <memory>

struct AppContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QThread;

/// The Sync page of the options window: server address, user name, password (kept in the secret store),
/// the calendars for calendar items and for tasks, when to sync, and "Test connection".
class SyncSettingsPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SyncSettingsPage)

public:
    explicit SyncSettingsPage(AppContext& context, QWidget* parent = nullptr);
    ~SyncSettingsPage() override;

    /// Writes the settings and keeps the password; false when the user turned down the warning about an
    /// unencrypted address or the settings file could not be written (the window then stays open).
    bool save();
    /// True while a connection test runs.
    bool isTesting() const { return m_thread != nullptr; }

Q_SIGNALS:
    /// A connection test ended; its words are in the result label.
    void testFinished();

private:
    /// What a connection test found, filled by its thread and read after the thread finished.
    struct TestOutcome
    {
        CalDavClient::Discovery found;
        SyncError error;
    };
    QString text(const char* key) const;
    void SyncTestButtonClick();
    void showTest(const CalDavClient::Discovery& found, const SyncError& error);
    void fillCollections(QComboBox& list, const QList<DavCollection>& collections, const QString& component,
                         const QString& chosen);
    bool confirmPlainHttp();
    /// Moves a user name and password typed into the server address into their fields.
    void takeUserInfo();

    AppContext& m_context;
    QLineEdit* m_server;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QComboBox* m_events;
    QComboBox* m_tasks;
    QSpinBox* m_interval;
    QCheckBox* m_afterSave;
    QPushButton* m_test;
    QLabel* m_result;
    QByteArray m_pinned;
    bool m_plainHttpAccepted = false;
    QString m_acceptedServer; // the address plain HTTP was accepted for
    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_testStop; // set to end the running test
};
