#pragma once

#include "core/account/PasswordHash.h"

#include <QDialog>
#include <memory>

struct AppContext;

namespace Ui {
class TFormPassword;
}

/// The password window: replaces the account password of the open database after checking the old one.
class TFormPassword final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormPassword)

public:
    explicit TFormPassword(AppContext& context, QWidget* parent = nullptr);
    ~TFormPassword() override;

    /// Shows the window modally; true when the new password was stored.
    static bool execute(AppContext& context, QWidget* parent = nullptr);

private:
    void ApplyLanguage();
    void RzButtonFinishClick();
    PasswordHash::Check checkOldPassword();

    AppContext& m_context;
    std::unique_ptr<Ui::TFormPassword> m_ui;
};
