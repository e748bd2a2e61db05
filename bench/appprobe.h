#pragma once

// The program's main window started offline for the start and memory benchmarks: a data folder with or without the
// saved selection's chart in its store, and the child that shows the window and reports its first paint.

#include "app/appform.h"

#include <QString>

class QTemporaryDir;

namespace AppProbe {

/// A data folder in dir whose services point at a closed port; with stored, the store holds a year of bitcoin.
QString makeFolder(QTemporaryDir &dir, bool stored);

/// The window's options for an offline start on folder: no refresh, no update check, nothing opened or ended.
AppStartOptions offlineOptions(const QString &folder);

/// In a child process: shows the main window on folder and reports its price chart's first paint (windowprobe.h).
int runChild(const QString &folder, int argc, char **argv);

} // namespace AppProbe
