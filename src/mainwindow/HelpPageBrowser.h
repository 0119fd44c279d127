#pragma once

#include <QTextBrowser>

class QHelpEngineCore;

/// A text browser that reads qthelp: addresses (pages, style sheets, pictures) from a Qt help file.
class HelpPageBrowser final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpPageBrowser)

public:
    explicit HelpPageBrowser(QWidget* parent = nullptr);

    /// The engine that holds the help file; nullptr leaves only the plain browser's resources.
    void setHelpEngine(const QHelpEngineCore* engine);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    const QHelpEngineCore* m_engine = nullptr;
};
