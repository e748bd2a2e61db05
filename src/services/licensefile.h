#pragma once

#include <QString>

/// The licence text that ships with the program: "license.txt" beside it (a portable copy, the build
/// tree), else in "../share/pricelume/" relative to it (an installed copy). Empty when neither exists.
QString LicenseFilePath(const QString &programFolder);
