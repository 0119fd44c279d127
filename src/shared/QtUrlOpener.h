#pragma once

#include "shared/AppContext.h"

/// Opens addresses with the system's default programs.
class QtUrlOpener final : public UrlOpener
{
public:
    bool openUrl(const QUrl& url) override;
};
