/*
 * Turns the version macros of the configuration header into a record of program details, and that
 * record and the macros into ready strings such as the caption.
 */
#include "versioninfo.h"

#include "versioninfo_config.h"

TEXEVersionData GetEXEVersionData()
{
    TEXEVersionData data;
    data.CompanyName = QStringLiteral(PRICELUME_COMPANY_NAME);
    data.FileDescription = QStringLiteral(PRICELUME_PRODUCT_NAME);
    data.FileVersion = QStringLiteral("%1.%2.%3.%4")
                           .arg(PRICELUME_VERSION_MAJOR)
                           .arg(PRICELUME_VERSION_MINOR)
                           .arg(PRICELUME_VERSION_PATCH)
                           .arg(PRICELUME_VERSION_TWEAK);
    data.InternalName = QStringLiteral("pricelume");
    // Adjacent literals are joined at compile time, so the company macro must be a plain string
    // literal.
    data.LegalCopyright = QStringLiteral("Copyright (C) " PRICELUME_COMPANY_NAME);
    data.OriginalFileName = QStringLiteral("pricelume");
    data.ProductName = QStringLiteral(PRICELUME_PRODUCT_NAME);
    data.ProductVersion = QStringLiteral(PRICELUME_VERSION_TEXT);
    return data;
}

VersionStrings VersionStrings::current()
{
    const TEXEVersionData data = GetEXEVersionData();
    VersionStrings strings;
    strings.companyName = data.CompanyName;
    strings.productName = data.ProductName;
    strings.captionText = strings.companyName + QStringLiteral(" - ") + strings.productName;
    strings.versionText = QStringLiteral(PRICELUME_VERSION_TEXT);
    return strings;
}

QString ReleaseVersion()
{
    return QStringLiteral(PRICELUME_RELEASE_VERSION);
}
