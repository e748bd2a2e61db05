#pragma once

#include <QString>
#include <QStringList>
#include <optional>

/// The window program's --help text: usage, what it does, its options, its keys (the window's and the price
/// chart's), files and environment.
QString ProgramHelp();

/// The line --version prints: programName, a space, the release version and a line end.
QString VersionLine(const QString &programName);

/// What the window program prints before it opens any window, and the exit status then.
struct EarlyAnswer
{
    QString text;
    int status = 0;
};

/// The answer to the window program's arguments (without the program name): --help or -h gives the
/// help, --version the version line, each as the first argument; anything else starts the window as
/// usual (nullopt), where Qt takes its own options such as -platform.
std::optional<EarlyAnswer> ProgramEarlyAnswer(const QStringList &args);
