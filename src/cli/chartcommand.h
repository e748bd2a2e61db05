#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

/// `pricelume-cli chart [COIN] [--vs CODE] [--days N] [--from-file FILE] [--api URL]`: the title line as the
/// main window shows it, then the price series as "Save as CSV..." writes it. Exit 0 on success, 1 when
/// the reply is unusable, 2 when the download fails, 64 for a usage error.
int RunChartCommand(const QStringList &args, const QString &apiBase, FILE *out, FILE *err);

QString ChartCommandHelp();
