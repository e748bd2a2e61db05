#pragma once

#include <QString>

/// The program's version record; fields the program doesn't set stay empty.
struct TEXEVersionData
{
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

/// The version record compiled into the program from the build's project version and names.
TEXEVersionData GetEXEVersionData();

/// The names and texts derived from the version record at start-up.
struct VersionStrings
{
    QString companyName;
    QString productName;
    QString captionText; ///< companyName + " - " + productName
    QString versionText; ///< major and minor part of the file version, "2.4"

    /// The strings of the running program.
    static VersionStrings current();
};

/// The release's version, as --version prints it and the package carries it: "2.4.0".
QString ReleaseVersion();
