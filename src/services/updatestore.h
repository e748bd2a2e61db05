#pragma once

#include "updatecheck.h"

#include <QString>

/// The update store: update.ini in the per-user config folder, section "Settings", values "ShowUpdate",
/// "LastUpdateCheck" and "LastUpdateCheckCount". Each write reads the file afresh and changes only its
/// own values, written atomically, so that another running copy's values survive.
class UpdateStore
{
public:
    /// folder holds update.ini; it is created when missing at the first read.
    explicit UpdateStore(QString folder);

    QString filePath() const { return m_path; }

    /// The stored values; absent or unreadable ones (a damaged file too) take their defaults.
    UpdateStoreValues read() const;
    /// False when the file couldn't be written.
    bool writeCount(const QString &date, int count);
    /// False when the file couldn't be written, with *error holding the system's reason.
    bool writeShowUpdate(int value, QString *error = nullptr);

private:
    QString m_folder;
    QString m_path;
};
