#pragma once

#include "net/httpclient.h"

#include <QString>
#include <QStringList>
#include <cstdio>

/// `pricelume-cli chart [COIN] [--vs CODE] [--days N] [--offline] [--from-file FILE] [--api URL]`: the
/// title line as the main window shows it, then the price series as "Save as CSV..." writes it. Exit 0 on
/// success, 1 when the reply is unusable, 2 when the download fails (or, offline, when the store holds
/// nothing for the query), 64 for a usage error.
///
/// http holds the options of the download (the Demo API key). storeFolder is the folder of the window's
/// local store (empty: none): a good download is kept there, and --offline answers from it alone.
int RunChartCommand(const QStringList &args, const QString &apiBase, FILE *out, FILE *err, const HttpOptions &http = {},
    const QString &storeFolder = {});

QString ChartCommandHelp();
