#pragma once

#include <QDialog>
#include <memory>

struct AppContext;

namespace Ui {
class TFormAbout;
}

/// The about window: product name, banner, version, home page and support mail address.
class TFormAbout final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormAbout)

public:
    explicit TFormAbout(AppContext& context, QWidget* parent = nullptr);
    ~TFormAbout() override;

    /// Builds the window, shows it modally over parent and discards it when it closes.
    static void execute(AppContext& context, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void RzButtonCancelClick();

    AppContext& m_context;
    std::unique_ptr<Ui::TFormAbout> m_ui;
};
