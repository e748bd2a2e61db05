#pragma once

#include "coinlistdownload.h"
#include "core/localeformats.h"
#include "core/textlookup.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CoinCatalogue;
class CoinListModel;
class CoinListView;
struct FavoriteTexts;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

/// The coin picker: the whole coin catalogue in a searchable list with tick boxes; "OK" makes the
/// ticked coins the favourites. A top-level window, deleted on close. Its catalogue state is shared
/// with the program and outlives the window. The catalogue downloads on a worker thread; meanwhile
/// the window's controls are disabled and show the busy cursor, and closing the window cancels it.
class TFormCoins : public QWidget
{
    Q_OBJECT
public:
    /// favoriteIds is read at every catalogue read (DataYenile): the current FavoriteIdList.
    /// apiBase is the CoinGecko API address without a trailing path ("https://api.coingecko.com").
    TFormCoins(CoinCatalogue &catalogue, const QString &apiBase, std::function<QStringList()> favoriteIds,
        const LocaleFormats &locale, QWidget *parent = nullptr);
    ~TFormCoins() override;

    /// The text lookup of the program's language file, for the error box's title. Default: unchanged.
    void setTextLookup(TextLookup lookup);

    /// "OK" hands the ticked coins to this (texts already joined with ","); the receiver stores them and
    /// updates the main window. The picker closes when it answers true, and stays open with its ticks
    /// when it answers false (the settings couldn't be written). Unset, "OK" just closes.
    using SaveFavorites = std::function<bool(const FavoriteTexts &favorites)>;
    void setSaveFavorites(SaveFavorites save);

    /// Where the last good catalogue is kept between runs. keep receives the text of each download that
    /// read well; stored gives the kept text (or nullopt) when a download fails and this run has no good
    /// catalogue yet, so that the picker works offline. Unset, nothing is kept.
    struct Keeping
    {
        std::function<void(const QString &text)> keep;
        std::function<std::optional<QString>()> stored;
    };
    void setKeeping(Keeping keeping);
    /// The options of the catalogue download (the Demo API key).
    void setHttpOptions(const HttpOptions &options) { m_httpOptions = options; }

    /// Reads the catalogue's CoinListText into its records, ticked from the favourites.
    void DataYenile();
    /// Shows the catalogue's records that match ara, and their count.
    void ListYenile(const QString &ara);

    /// The list separator of the user's locale, taken when the window was made.
    QString CsvSeparator() const { return m_csvSeparator; }
    QTableView *listView() const;
    /// What the list says in its middle while it has no rows (empty: nothing).
    QString emptyListText() const;
    QString statusText() const;
    /// True while the catalogue downloads.
    bool isBusy() const { return m_busy; }

private:
    void Timer1Timer();
    void Button1Click();
    void SearchBox1InvokeSearch();
    void toggleRow(int k);
    void Button2Click();
    void Button4Click();
    void showError(const QString &title, const QString &text);
    void downloadFinished(const CoinListDownload::Result &result);
    /// Reads the catalogue's text, if any, into the list; false when it could not be read.
    bool readCatalogue();
    void setBusy(bool busy);
    void updateOkButton();

    CoinCatalogue &m_catalogue;
    QString m_apiBase;
    std::function<QStringList()> m_favoriteIds;
    TextLookup m_lookup;
    SaveFavorites m_saveFavorites;
    Keeping m_keeping;
    HttpOptions m_httpOptions;
    LocaleFormats m_locale;
    QString m_csvSeparator;

    CoinListModel *m_model = nullptr;
    CoinListView *m_listView = nullptr;
    // The buttons; their object names are the design's: Button1, Button4, Button2, Button3.
    QPushButton *m_updateList = nullptr;
    QPushButton *m_exportList = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QLabel *m_statusPanel = nullptr;
    QTimer *m_timer1 = nullptr;
    bool m_busy = false;
    bool m_searchedWhileBusy = false; // the search box was edited while the list downloaded
    // Where the focus was before a download, and where disabling the controls moved it.
    QPointer<QWidget> m_focusBeforeBusy, m_focusWhileBusy;
    std::unique_ptr<CoinListDownload> m_download;
};
