#pragma once

#include <QString>

/// pricelume-cli's own --help: its commands with every option each takes, and its own options.
QString CliHelp();
