#include "mainwindow/ProductInfo.h"

#include "shared/AppContext.h"
#include "storage/IniFile.h"
#include "storage/ProgramSettings.h"

#include <QUrl>

namespace {
struct ProductKey
{
    const char* key;
    const char* defaultValue;
};

const QString kSection = QStringLiteral("PRODUCT");
constexpr ProductKey kHomePage{"HomePage", "https://daycairn.invalid"};
constexpr ProductKey kSupportMail{"SupportMail", "support@daycairn.invalid"};

QString readProductKey(const ProgramSettings& program, const ProductKey& key)
{
    return IniFile(program.settingsFilePath())
        .readString(kSection, QLatin1String(key.key), QLatin1String(key.defaultValue));
}
} // namespace

namespace ProductInfo {
QString name()
{
    return QStringLiteral("Daycairn");
}

QString versionText()
{
    return name() + QStringLiteral("1.20") + QLatin1Char(' ') + QStringLiteral(".002");
}

QString homePage(const ProgramSettings& program)
{
    return readProductKey(program, kHomePage);
}

QString supportMail(const ProgramSettings& program)
{
    return readProductKey(program, kSupportMail);
}

bool openHomePage(UrlOpener& opener, const ProgramSettings& program)
{
    const QString address = homePage(program);
    if (address.isEmpty())
        return false;
    // fromUserInput also takes an address written without its scheme, such as www.example.invalid.
    const QUrl url = QUrl::fromUserInput(address);
    return url.isValid() && opener.openUrl(url);
}

bool openSupportMail(UrlOpener& opener, const ProgramSettings& program)
{
    QString address = supportMail(program);
    if (address.isEmpty())
        return false;
    if (!address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("mailto:"));
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && opener.openUrl(url);
}
} // namespace ProductInfo
