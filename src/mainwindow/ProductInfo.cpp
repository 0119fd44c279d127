/*
 * Supplies the product's name and version text from constants, and its home page and support
 * address from the program settings file. The two open functions fetch their address through the
 * matching getter, return false when it is empty, and pass it to the UrlOpener only once it has
 * parsed as a valid URL.
 */
#include "mainwindow/ProductInfo.h"

#include "core/storage/IniFile.h"
#include "core/storage/ProgramSettings.h"
#include "shared/AppContext.h"

#include <QUrl>

namespace {
const QString kSection = QStringLiteral("PRODUCT");

// No address is built in: a build that names none shows none.
QString readProductKey(const ProgramSettings& program, const char* key)
{
    // Trimming makes a value of nothing but blanks count as no address, since the open functions
    // test for an empty string.
    return IniFile(program.settingsFilePath()).readString(kSection, QLatin1String(key), QString()).trimmed();
}
} // namespace

namespace ProductInfo {
QString name()
{
    return QStringLiteral("Daycairn");
}

QString versionText()
{
    return name() + QLatin1Char(' ') + QStringLiteral("1.20.002");
}

QString homePage(const ProgramSettings& program)
{
    return readProductKey(program, "HomePage");
}

QString supportMail(const ProgramSettings& program)
{
    return readProductKey(program, "SupportMail");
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
    // An address already written with the scheme, even as MAILTO:, must not be prefixed twice.
    if (!address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("mailto:"));
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && opener.openUrl(url);
}
} // namespace ProductInfo
