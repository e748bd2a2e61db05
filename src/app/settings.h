#pragma once

#include "core/inifile.h"

#include <QString>
#include <functional>

/// Every key of section "Settings" of settings.ini.
enum class SettingKey {
    Days,
    Cryptocurrency,
    Price,
    FavoriteIds,
    FavoriteNames,
    FavoriteSymbols,
    Theme,
    StayOnTop,
    View3D, // key "3D"
    Points,
    MarketCapitalization,
    MinimizeToSystemTray,
    AutoRefresh,
    AutoRefreshInterval,
    Left,
    Top,
    Width,
    Height,
    WindowState,
    // Reading the chart
    Crosshair,
    TimeAxis,
    LogarithmicScale,
    FullPrecisionPrices,
    // Chart types and studies
    ChartType, // "Line" or "Candles"
    LowerChart, // "MarketCapitalization" or "Volume"
    MovingAverages,
    MovingAverageDays1,
    MovingAverageDays2,
    MovingAverageCandles1,
    MovingAverageCandles2,
    CompareWith, // the compared coin's id; empty: none
};

/// The settings store: the in-memory document of settings.ini, section "Settings", and the one table
/// that knows every key with its default. It is the one place that writes the file: the set* calls
/// change only the document, the store* calls change it and write the file at once, and a write that
/// fails is reported through the handler given to setWriteFailure.
///
/// Several programs (two windows, a hand edit) may share the file: each write reads it again and puts
/// this store's changes (the keys whose values differ from the file as this store last read or wrote
/// it, and the keys it removed) into what it holds now, so that the changes of others stay. Writers take turns through
/// the lock file "settings.ini.lock" beside it.
class Settings
{
public:
    static constexpr const char *SectionName = "Settings";

    explicit Settings(const QString &filePath);

    /// Opens the store: a missing file gives an empty document; a file that can't be read or is not valid
    /// UTF-8 is deleted and the store starts empty (if it can't even be opened then, it runs in memory).
    void open();

    /// The key's name in the file ("3D" for SettingKey::View3D).
    static QString keyName(SettingKey key);
    /// The key's default as text: "365", "Bitcoin (btc)", "" for Price, "Auto" for Theme (an absent
    /// Theme follows the system), "ON"/"OFF" for switches, "0" for Left, Top, Width and Height.
    static QString defaultText(SettingKey key);

    bool contains(SettingKey key) const;
    /// The stored text, or the key's default when absent.
    QString text(SettingKey key) const;
    /// The stored integer (decimal, "0x" or "$" hexadecimal), or the default when absent or not an integer.
    int integer(SettingKey key) const;
    /// A switch that is off by default is on only for the exact value "ON"; one that is on by default
    /// is off only for the exact value "OFF".
    bool isOn(SettingKey key) const;
    /// One of the three favourite lists as stored, or its default when blank after trimming spaces.
    QString favorites(SettingKey key) const;

    void setText(SettingKey key, const QString &value);
    void setInteger(SettingKey key, int value);
    /// Stores "ON" or "OFF".
    void setOn(SettingKey key, bool on);
    /// Takes the key out of the document: it reads as its default again.
    void remove(SettingKey key);

    /// Set, then write(). On a failed write the value stays in the document, so the next write that
    /// works stores it too.
    bool storeText(SettingKey key, const QString &value);
    bool storeInteger(SettingKey key, int value);
    bool storeOn(SettingKey key, bool on);
    /// Remove, then write(): the file loses the key too.
    bool storeRemoved(SettingKey key);
    /// Makes change's changes to the document and writes them in one go. When the write fails, the
    /// document is put back as it was: nothing changed, and no later write stores them unseen.
    bool storeTogether(const std::function<void(Settings &)> &change);

    /// Told the file's path and the system's reason when a write fails.
    using WriteFailure = std::function<void(const QString &path, const QString &reason)>;
    void setWriteFailure(WriteFailure report) { m_writeFailure = std::move(report); }
    /// Writes the whole document. A folder that is missing (it could not be made at start-up) is made
    /// first; on failure the handler hears why, with the folder's reason when the folder was the
    /// trouble, and the answer is false.
    bool write();

    /// Merges the document into the file as it is now and writes it atomically, without a report; false
    /// with errorString() on failure. Afterwards the document is what the file holds.
    bool flush();
    QString errorString() const { return m_error; }
    QString filePath() const { return m_ini.path(); }
    IniFile &document() { return m_ini; }
    const IniFile &document() const { return m_ini; }

    static QString defaultFavoriteIds();
    static QString defaultFavoriteNames();
    static QString defaultFavoriteSymbols();

private:
    IniFile m_ini;
    IniFile m_base; ///< the file as this store last read or wrote it: what differs in m_ini is its own change
    QString m_error;
    WriteFailure m_writeFailure;
};
