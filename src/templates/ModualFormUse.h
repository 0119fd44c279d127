#pragma once

#include <QDialog>
#include <functional>
#include <memory>

struct AppContext;

namespace Ui {
class TModualFormUseT;
}

/// The use-place window: marks the record bodies a template is meant for and stores them with it.
class TModualFormUseT final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TModualFormUseT)

public:
    /// Receives the template's use-place text after Confirm, stored or not.
    using UsePlaceTextSink = std::function<void(const QString&)>;

    TModualFormUseT(AppContext& context, QString moduleId, const QString& moduleName, UsePlaceTextSink sink,
                    QWidget* parent = nullptr);
    ~TModualFormUseT() override;

    /// Shows the window modally for one template; true when Confirm was pressed.
    static bool execute(AppContext& context, const QString& moduleId, const QString& moduleName, UsePlaceTextSink sink,
                        QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void RzButtonConfirmClick();

    AppContext& m_context;
    std::unique_ptr<Ui::TModualFormUseT> m_ui;
    QString m_moduleId;
    UsePlaceTextSink m_sink;
    bool m_filled = false;
};
