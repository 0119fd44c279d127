/*
 * Shows the sync account for editing, tries it against the server and writes it to the settings
 * file and the secret store. The constructor fills the fields from the stored settings; a test or
 * save() reads them back, after moving login data out of the address and asking about unencrypted
 * HTTP. A test runs discovery on a thread of its own and returns through the thread's finished
 * signal to showTest(), which may pin a certificate and test again, or refill the two calendar
 * lists. What the user accepted stays in the page's members until save() writes it.
 */
#include "sync/SyncSettingsPage.h"

#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "core/storage/UserSettings.h"
#include "core/sync/DavHttp.h"
#include "core/sync/PasswordStore.h"
#include "core/sync/SyncMessages.h"
#include "core/sync/SyncRunner.h"
#include "core/sync/SyncSettings.h"
#include "shared/AppContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

namespace {
// Item data of the "new calendar" entry. save() stores it in eventsPath or tasksPath like a real
// path, so code that reads those settings has to expect it there.
const QString kMakeNew = QStringLiteral("+");
}

SyncSettingsPage::SyncSettingsPage(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_server(new QLineEdit(this)), m_user(new QLineEdit(this)),
      m_password(new QLineEdit(this)), m_events(new QComboBox(this)), m_tasks(new QComboBox(this)),
      m_interval(new QSpinBox(this)), m_afterSave(new QCheckBox(this)), m_test(new QPushButton(this)),
      m_result(new QLabel(this))
{
    setObjectName(QStringLiteral("TabSheetSync"));
    m_server->setObjectName(QStringLiteral("SyncServer"));
    m_server->setPlaceholderText(QStringLiteral("https://"));
    m_user->setObjectName(QStringLiteral("SyncUser"));
    m_password->setObjectName(QStringLiteral("SyncPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_events->setObjectName(QStringLiteral("SyncEvents"));
    m_tasks->setObjectName(QStringLiteral("SyncTasks"));
    m_interval->setObjectName(QStringLiteral("SyncInterval"));
    // Minutes, up to one day (1440); 0 leaves out the sync by interval.
    m_interval->setRange(0, 24 * 60);
    m_afterSave->setObjectName(QStringLiteral("SyncAfterSave"));
    m_afterSave->setText(text("Lang_Sync_AfterSave"));
    m_test->setObjectName(QStringLiteral("SyncTestButton"));
    m_test->setText(text("Lang_Sync_Test"));
    m_result->setObjectName(QStringLiteral("SyncTestResult"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout(this);
    form->addRow(text("Lang_Sync_Server"), m_server);
    form->addRow(text("Lang_Sync_User"), m_user);
    form->addRow(text("Lang_Sync_Password"), m_password);
    form->addRow(QString(), m_test);
    form->addRow(QString(), m_result);
    form->addRow(text("Lang_Sync_Events"), m_events);
    form->addRow(text("Lang_Sync_Tasks"), m_tasks);
    form->addRow(text("Lang_Sync_Interval"), m_interval);
    form->addRow(QString(), m_afterSave);
    // The buddy lets a label's shortcut key move the focus to its field. m_afterSave is not in the
    // list because a check box carries its own caption.
    for (QWidget* field :
         std::initializer_list<QWidget*>{m_server, m_user, m_password, m_events, m_tasks, m_interval}) {
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(field)))
            label->setBuddy(field);
    }

    const SyncSettings settings = SyncSettings::load(context.settings);
    m_server->setText(settings.server);
    m_user->setText(settings.user);
    m_interval->setValue(settings.intervalMinutes);
    m_afterSave->setChecked(settings.afterSave);
    m_pinned = settings.pinnedCertificate;
    m_plainHttpAccepted = settings.plainHttpAccepted;
    // The stored consent counts for the stored address alone: once the address is edited,
    // confirmPlainHttp() asks again.
    m_acceptedServer = settings.plainHttpAccepted ? settings.server : QString();
    // Nothing has been discovered yet, so each list holds "none", the stored path if there is one,
    // and "new calendar". A successful test fills in the rest.
    fillCollections(*m_events, {}, QStringLiteral("VEVENT"), settings.eventsPath);
    fillCollections(*m_tasks, {}, QStringLiteral("VTODO"), settings.tasksPath);
    connect(m_test, &QPushButton::clicked, this, &SyncSettingsPage::SyncTestButtonClick);
}

SyncSettingsPage::~SyncSettingsPage()
{
    if (!m_thread)
        return;
    // Closing the window never waits on the server: the test is told to stop and its thread deletes itself
    // once its last request is aborted, which takes at most a poll of the stop flag.
    m_testStop->store(true);
    // The finished handler would call showTest() on a page that is going away, so it is cut before
    // the thread is left to delete itself.
    disconnect(m_thread, nullptr, this, nullptr);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    // A thread that ended before the connect above sends no second finished signal, so it is
    // scheduled for deletion here. Scheduling it twice does no harm.
    if (m_thread->isFinished())
        m_thread->deleteLater();
}

QString SyncSettingsPage::text(const char* key) const
{
    return m_context.language.text(QLatin1String(key));
}

// Rebuilds one list with the collections that can hold the component, and keeps the chosen path
// selected even if the server did not report it.
void SyncSettingsPage::fillCollections(QComboBox& list, const QList<DavCollection>& collections,
                                       const QString& component, const QString& chosen)
{
    list.clear();
    list.addItem(text("Lang_Sync_None"), QString());
    for (const DavCollection& c : collections) {
        if (c.holds(component))
            list.addItem(c.displayName.isEmpty() ? c.path : QStringLiteral("%1 (%2)").arg(c.displayName, c.path),
                         c.path);
    }
    // An empty path matches "none" and the "new calendar" mark gets its entry below, so neither is
    // added here. Any other path missing from the collections becomes an entry showing the bare
    // path; otherwise a refill would silently drop the user's choice.
    if (!chosen.isEmpty() && chosen != kMakeNew && list.findData(chosen) < 0)
        list.addItem(chosen, chosen);
    list.addItem(text("Lang_Sync_NewCalendar"), kMakeNew);
    list.setCurrentIndex(std::max(0, list.findData(chosen)));
}

void SyncSettingsPage::takeUserInfo()
{
    QString user;
    QString password;
    const QString typed = m_server->text().trimmed();
    const QString address = SyncSettings::withoutUserInfo(typed, &user, &password);
    // An address without login data leaves the field as typed, spaces included, which is why each
    // reader of the field trims it.
    if (address == typed)
        return;
    // The name and password move to their own fields: the address kept in the settings file holds neither.
    m_server->setText(address);
    // What already stands in the user and password fields wins over what came with the address.
    if (!user.isEmpty() && m_user->text().trimmed().isEmpty())
        m_user->setText(user);
    if (!password.isEmpty() && m_password->text().isEmpty())
        m_password->setText(password);
}

// True means the caller may go on: the address is not plain HTTP, is on the local host, or was
// accepted by the user. A refusal changes nothing on the page.
bool SyncSettingsPage::confirmPlainHttp()
{
    // fromUserInput gives a bare host name the scheme http, so an address typed without a scheme
    // brings up the question too.
    const QUrl url = QUrl::fromUserInput(m_server->text().trimmed());
    if (url.scheme() != QLatin1String("http") || DavHttp::isLocalHost(url.host()))
        return true;
    // Consent is compared by the exact trimmed text, so even an added trailing slash asks again.
    if (m_plainHttpAccepted && m_acceptedServer == m_server->text().trimmed())
        return true;
    if (m_context.prompter.askYesNo(text("Lang_Sync_AskPlainHttp").arg(url.toDisplayString())) != Prompter::Answer::Yes)
        return false;
    m_plainHttpAccepted = true;
    m_acceptedServer = m_server->text().trimmed();
    return true;
}

void SyncSettingsPage::SyncTestButtonClick()
{
    // Comes before the checks so that the address shown in the question and used for the test no
    // longer holds a password.
    takeUserInfo();
    // The running test is checked first, so a second call during a test returns without asking
    // anything.
    if (m_thread || m_server->text().trimmed().isEmpty() || !confirmPlainHttp())
        return;
    SyncSettings settings;
    settings.server = m_server->text().trimmed();
    settings.user = m_user->text().trimmed();
    settings.pinnedCertificate = m_pinned;
    settings.plainHttpAccepted = m_plainHttpAccepted;
    const QString key = settings.secretKey(m_context.settings.dataFolder());
    // With an empty password field the test uses the password stored for this server and user, so
    // both must be set in settings before the key is made. If none is stored, an empty password is
    // sent.
    const QString typed =
        m_password->text().isEmpty() ? PasswordStore::read(key).value_or(QString()) : m_password->text();
    // The page has no field for the timeout, so the stored value is used.
    settings.timeoutSeconds = SyncSettings::load(m_context.settings).timeoutSeconds;
    m_test->setEnabled(false);
    m_result->setText(text("Lang_Sync_Testing"));
    // The thread shares nothing with the page but these: the page may go while the thread still runs.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto outcome = std::make_shared<TestOutcome>();
    m_testStop = stop;
    // The lambda holds its own copies and shares ownership of the flag and the outcome, so the raw
    // pointer from stop.get() stays valid as long as the thread's work runs.
    m_thread = QThread::create([settings, typed, stop, outcome] {
        DavHttp http(SyncRunner::account(settings, typed), stop.get());
        CalDavClient client(http);
        if (!client.discover(&outcome->found))
            outcome->error = client.error();
    });
    // With the page as receiver, the handler runs in the window's thread after the work is done,
    // so the outcome needs no lock. It is connected before start() so that a quick end is not
    // missed.
    connect(m_thread, &QThread::finished, this, [this, outcome] { showTest(outcome->found, outcome->error); });
    m_thread->start();
}

void SyncSettingsPage::showTest(const CalDavClient::Discovery& found, const SyncError& error)
{
    // The finished signal comes from the thread while it is still winding down; deleting it before
    // wait() returns could destroy a running thread.
    m_thread->wait();
    delete m_thread;
    // Must be cleared before the repeated test below, which would otherwise see a test still
    // running and return.
    m_thread = nullptr;
    m_testStop.reset();
    m_test->setEnabled(true);
    const QString host = QUrl::fromUserInput(m_server->text().trimmed()).host();
    if (error.kind == SyncError::Kind::Untrusted &&
        m_context.prompter.askYesNo(
            text("Lang_Sync_AskTrust").arg(error.certificateText, QString::fromLatin1(error.certificate))) ==
            Prompter::Answer::Yes) {
        // The pin takes effect in the repeated test at once but reaches the settings file only
        // through save(). This round returns without testFinished, as the repeated test reports
        // its own end.
        m_pinned = error.certificate;
        SyncTestButtonClick();
        return;
    }
    if (error.failed()) {
        m_result->setText(SyncMessages::error(m_context.language, error, host));
    } else {
        QStringList names;
        for (const DavCollection& c : found.collections)
            names.append(c.displayName.isEmpty() ? c.path : c.displayName);
        m_result->setText(text("Lang_Sync_TestOk").arg(m_user->text().trimmed(), names.join(QStringLiteral(", "))));
        // The current path is copied out as an argument before fillCollections() clears the list,
        // so the selection survives the refill.
        fillCollections(*m_events, found.collections, QStringLiteral("VEVENT"), m_events->currentData().toString());
        fillCollections(*m_tasks, found.collections, QStringLiteral("VTODO"), m_tasks->currentData().toString());
    }
    Q_EMIT testFinished();
}

bool SyncSettingsPage::save()
{
    takeUserInfo();
    if (!confirmPlainHttp())
        return false;
    // Starting from the stored settings keeps values that have no field here, such as the timeout.
    SyncSettings settings = SyncSettings::load(m_context.settings);
    const QString server = m_server->text().trimmed();
    if (server != settings.server)
        settings.pinnedCertificate.clear();
    if (!m_pinned.isEmpty())
        settings.pinnedCertificate = m_pinned;
    settings.server = server;
    settings.user = m_user->text().trimmed();
    settings.eventsPath = m_events->currentData().toString();
    settings.tasksPath = m_tasks->currentData().toString();
    settings.intervalMinutes = m_interval->value();
    settings.afterSave = m_afterSave->isChecked();
    // Consent given for one address is not carried over to another: accepted for server A and then
    // changed to B, it is stored as false.
    settings.plainHttpAccepted = m_plainHttpAccepted && m_acceptedServer == server;
    // The password comes after the settings file, so a failed write leaves the secret store
    // untouched.
    if (!settings.save(m_context.settings))
        return false;
    // An empty field means "unchanged" and does not delete a stored password.
    if (!m_password->text().isEmpty()) {
        const QString key = settings.secretKey(m_context.settings.dataFolder());
        QString error;
        if (!PasswordStore::write(key, m_password->text(), &error)) {
            // No secret store: kept for this run only and asked for again after the next start.
            PasswordStore::keepForRun(key, m_password->text());
            m_context.prompter.information(text("Lang_Sync_NoSecretStore"));
        }
    }
    return true;
}
