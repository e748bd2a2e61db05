#pragma once

#include "chart/chartreader.h"
#include "platform/httpclient.h"
#include "platform/localeformats.h"
#include "platform/textlookup.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class ChartView;
class QImage;
class QLabel;
class QPoint;
class QWidget;
class TGetAPI;

/// The chart side of the main window: the chart query (coin, currency, days), the fetches and the
/// reader they share, applying a reply to the two charts and the status line, the hover read-out and
/// the three chart exports. It owns the chart panel and the status line; the window places them, feeds
/// the selection in and reacts to fetchFinished().
///
/// A reply reaches the views only through applyReply(), and a failed download only through
/// showConnectionError(): both can be called for replies that come from elsewhere than a fetch.
class ChartController final : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString apiBase; ///< the CoinGecko API address, without a trailing slash
        HttpOptions http; ///< the limits of each chart download
        LocaleFormats locale = LocaleFormats::enUS();
        QString productName; ///< the caption of error boxes
    };

    /// window is the parent of the panels and of the boxes the controller shows.
    ChartController(QWidget *window, Options options);
    /// Cancels every fetch under way and waits for its thread: none outlives the controller.
    ~ChartController() override;

    QWidget *chartsPanel() const { return m_panelCharts; }
    QWidget *statusPanel() const { return m_panelStatus; }
    ChartView *priceChart() const { return m_chart1; }
    ChartView *marketCapChart() const { return m_chart2; }
    QLabel *statusLabel() const { return m_label5; }
    QLabel *creditLabel() const { return m_label4; }

    void setTextLookup(TextLookup lookup) { m_lookup = std::move(lookup); }
    void setApiBase(const QString &apiBase) { m_options.apiBase = apiBase; }
    void setProductName(const QString &name) { m_options.productName = name; }
    /// The initial title, until a reply names the coin and its price.
    void setCaption(const QString &caption);

    // The query.
    void setCoinId(const QString &id) { CoinId = id; }
    void setVsCurrency(const QString &code) { VsCurrency = code; }
    void setDaysText(const QString &days) { DaysText = days; }
    QString coinId() const { return CoinId; }
    QString vsCurrency() const { return VsCurrency; }
    QString daysText() const { return DaysText; }
    /// What the selection bar shows for the coin and the currency, as it changes: the title and the
    /// read-out name them so.
    void setCoinText(const QString &text) { m_coinText = text; }
    void setCurrencyText(const QString &text) { m_currencyText = text; }

    /// Starts a fetch of the query as it is when the fetch asks for its address.
    void startFetch();
    int runningFetches() const;

    /// Shows a reply: the charts, the title and the status line as far as the reply reads; an unusable
    /// reply opens the ERROR box. done runs once the reply is shown (when an error box closes, for one).
    void applyReply(const ChartReply &reply, const QString &text, std::function<void()> done);
    /// Beeps and says "Connection Error! " + message on the status line; the charts stay.
    void showConnectionError(const QString &message);

    // Views
    void setView3D(bool on);
    void setPointsVisible(bool on);
    void setMarketCapsVisible(bool on);
    void ResetZoom1Click();

    // The hover read-out and the exports
    void Chart1MouseMove(const QPoint &pos);
    void SaveasCSV1Click();
    void SaveasBMP1Click();
    void SaveasJPEG1Click();

signals:
    /// A fetch has ended, whatever its outcome.
    void fetchFinished();

private:
    void buildPanels(QWidget *window);
    void reapFinishedFetches();
    void showWriteError(const QString &path, const QString &reason);
    void writePicture(const QImage &image, const QString &path, const char *format, int quality);

    QWidget *m_window;
    Options m_options;
    TextLookup m_lookup = Untranslated;

    QString CoinId = QStringLiteral("bitcoin");
    QString VsCurrency = QStringLiteral("usd");
    QString DaysText = QStringLiteral("7");
    QString m_coinText;
    QString m_currencyText;

    QWidget *m_panelCharts = nullptr;
    QWidget *m_panelStatus = nullptr;
    ChartView *m_chart1 = nullptr;
    ChartView *m_chart2 = nullptr;
    QLabel *m_label5 = nullptr;
    QLabel *m_label4 = nullptr;

    QString m_lastPictureName;
    QString m_lastCsvName;

    // The reader is lent to the newest fetch that finds it home, and comes back when that fetch is done:
    // its parser and buffers keep their room from one refresh to the next.
    std::unique_ptr<ChartReader> m_reader;
    std::vector<std::unique_ptr<TGetAPI>> m_fetches;
};
