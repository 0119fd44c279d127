#pragma once

#include <QDialog>
#include <functional>
#include <memory>

struct AppContext;

namespace Ui {
class TFormNewUser;
}

/// The new-account window: makes a data folder an account by copying the template database and
/// settings into it, storing the account's name and password hash, and registering the folder.
class TFormNewUser final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormNewUser)

public:
    /// Receives the stored name of the account just made.
    using AccountCreated = std::function<void(const QString& name, const QString& password)>;

    /// folder is the data folder without a trailing separator.
    TFormNewUser(AppContext& context, const QString& folder, AccountCreated accountCreated, QWidget* parent = nullptr);
    ~TFormNewUser() override;

    /// Shows the window modally; true when the account was made.
    static bool execute(AppContext& context, const QString& folder, AccountCreated accountCreated,
                        QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyLanguage();
    void RzButtonFinishClick();

    AppContext& m_context;
    std::unique_ptr<Ui::TFormNewUser> m_ui;
    QString m_folder;
    AccountCreated m_accountCreated;
};
