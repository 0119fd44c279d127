#pragma once

#include <QString>

class ProgramSettings;
class UrlOpener;

/// The product's name, version and addresses. The addresses live in the program settings file, section
/// PRODUCT, so that a distributor can point them elsewhere without rebuilding.
namespace ProductInfo {
/// "Daycairn".
QString name();
/// The name, the version and the build as the about window shows them: "Daycairn1.20 .002".
QString versionText();
/// PRODUCT/HomePage; empty when the settings name none.
QString homePage(const ProgramSettings& program);
/// PRODUCT/SupportMail; empty when the settings name none.
QString supportMail(const ProgramSettings& program);
/// Hands the home page to the system's browser. False when there is no address or the system refused.
bool openHomePage(UrlOpener& opener, const ProgramSettings& program);
/// Hands a mail link to the support address to the system's mail program. False as for openHomePage.
bool openSupportMail(UrlOpener& opener, const ProgramSettings& program);
} // namespace ProductInfo
