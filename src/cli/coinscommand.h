#pragma once

#include "net/httpclient.h"

#include <QString>
#include <QStringList>

class QTextStream;

/// `pricelume-cli coins [--from-file FILE] [--search TEXT] [--html FILE | --csv FILE] [--api URL]`: the
/// coin catalogue as the picker reads and filters it. Without an output file, one "id<TAB>name<TAB>symbol"
/// line per coin and then the count line as the picker's status bar shows it. Exit 0 on success, 1 when
/// the reply is unusable, 2 when the download fails, 64 for a usage error, 73 when the output file
/// can't be written.
int RunCoinsCommand(
    const QStringList &args, const QString &apiBase, QTextStream &out, QTextStream &err, const HttpOptions &http = {});

QString CoinsCommandHelp();
