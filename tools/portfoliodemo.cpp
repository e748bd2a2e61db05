// The Portfolio window with a year of sample transactions and generated histories, for looking at it and for
// screenshots: portfolio-demo [--dark] [--tab holdings|transactions|value] [--partial] [--euro] [--add]
// [--refused] [--unreadable]. Its portfolio lives in a temporary folder that goes with it; nothing is downloaded.

#include "app/theme.h"
#include "chart/chartreader.h"
#include "portfolio/portfoliostore.h"
#include "portfolio/portfoliowindow.h"
#include "support/samplereplies.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <map>

namespace {

constexpr qint64 DayMs = 24 * 3600 * 1000;
// A fixed end in place of the current time keeps prices, trades and dates alike from one run to
// the next, so screenshots can be compared.
const qint64 EndMs = QDateTime(QDate(2025, 3, 1), QTime(14, 20), Qt::UTC).toMSecsSinceEpoch();

// The id is also the key into the map of histories, so a coin used in a trade or as a favourite
// needs an entry in Coins.
struct SampleCoin
{
    const char *id;
    double startPrice;
    quint64 seed;
};

// Seeds whose year looks like one: most coins up, one down.
const SampleCoin Coins[] = { { "bitcoin", 31000, 5 }, { "ethereum", 2300, 10 }, { "solana", 62, 15 },
    { "cardano", 0.52, 2 }, { "chainlink", 14.5, 19 }, { "polkadot", 7.2, 13 } };

// Makes a year of points by generating a chart reply and reading it with the chart's own reader.
std::vector<PricePoint> History(const SampleCoin &coin)
{
    const ChartReply reply = ReadChartReply(
        SampleReplies::marketChart(SampleReplies::naturalPointCount(365), 365, coin.startPrice, coin.seed, EndMs));
    std::vector<PricePoint> points;
    // priceValues is preferred where it's filled, else priceY is used. Both are read with priceX's
    // index, so they have to be as long as priceX.
    for (size_t i = 0; i < reply.priceX.size(); ++i)
        points.push_back(
            { qint64(reply.priceX[i]), reply.priceValues.empty() ? reply.priceY[i] : reply.priceValues[i] });
    return points;
}

// Returns the price of the last point at or before the time: with points at 10 and 20, a time of
// 15 gets the one at 10. The points must be sorted by time and not empty. A time before the first
// point gets the first price.
double PriceOn(const std::vector<PricePoint> &points, qint64 ms)
{
    double price = points.front().price;
    for (const PricePoint &p : points) {
        if (p.timeMs > ms)
            break;
        price = p.price;
    }
    return price;
}

Transaction Trade(TransactionKind kind, const QString &coin, double amount, qint64 ms, double price,
    std::optional<double> fee, const QString &currency = QStringLiteral("usd"), const QString &note = {})
{
    Transaction t;
    t.kind = kind;
    t.coin = coin;
    t.amount = amount;
    t.timeMs = ms;
    // Rounds to cents, as an exchange would show it: 2300.456 becomes 230046 / 100, so 2300.46.
    t.price = std::round(price * 100) / 100;
    t.currency = currency;
    t.fee = fee;
    t.note = note;
    return t;
}

// Lists the trades from oldest to newest, and each sell comes after buys that cover it. Keep both
// when adding one; for example, the 250 polkadot sold on day 120 come out of the 600 bought on day
// 44.
QList<Transaction> SampleTransactions(const std::map<QString, std::vector<PricePoint>> &histories, bool euro)
{
    // The integer division drops the time of day: a year before the end is 14:20, and the result
    // is that day's midnight in UTC.
    const qint64 start = (EndMs - 365 * DayMs) / DayMs * DayMs;
    // In the morning, at a quarter hour that changes from one to the next.
    const auto day = [start](int d) { return start + d * DayMs + (8 * 60 + d % 4 * 15 + d % 3 * 60) * 60000; };
    // Looks up the history at the very moment day() gives the trade, so the trade's price lies on
    // the chart. Day 10 is 8:00 plus 10 % 4 * 15 = 30 minutes plus 10 % 3 * 60 = 60 minutes, so
    // 9:30.
    const auto price = [&](const char *coin, int d) { return PriceOn(histories.at(QLatin1String(coin)), day(d)); };
    const QString usd = QStringLiteral("usd");
    QList<Transaction> list;
    // buy and sell take amount, day and fee; time and price follow from the day. A coin without a
    // history makes at() throw.
    const auto buy = [&](const char *coin, double amount, int d, double fee, const QString &note = {}) {
        list.append(Trade(TransactionKind::Buy, QLatin1String(coin), amount, day(d), price(coin, d), fee, usd, note));
    };
    const auto sell = [&](const char *coin, double amount, int d, double fee, const QString &note = {}) {
        list.append(Trade(TransactionKind::Sell, QLatin1String(coin), amount, day(d), price(coin, d), fee, usd, note));
    };
    buy("bitcoin", 0.15, 3, 4.5, QStringLiteral("first buy"));
    buy("ethereum", 2.5, 10, 3.2);
    buy("solana", 40, 21, 1.5);
    buy("chainlink", 150, 30, 1.1);
    buy("polkadot", 600, 44, 2.0);
    buy("bitcoin", 0.1, 60, 3.9, QStringLiteral("monthly savings plan"));
    buy("ethereum", 1.5, 75, 2.8);
    // Bought on a European exchange: its cost is in euros, which the dollar view doesn't convert.
    if (euro) {
        // The generated histories count as dollars, so a fixed 0.92 makes a plausible euro price.
        // This trade calls Trade() directly because buy() is bound to dollars.
        list.append(Trade(TransactionKind::Buy, QStringLiteral("cardano"), 5000, day(82), price("cardano", 82) * 0.92,
            2.5, QStringLiteral("eur"), QStringLiteral("on a euro exchange")));
    } else {
        buy("cardano", 5000, 82, 2.5);
    }
    buy("bitcoin", 0.1, 95, 3.8, QStringLiteral("monthly savings plan"));
    sell("polkadot", 250, 120, 1.2, QStringLiteral("rebalancing"));
    buy("solana", 35, 140, 1.4);
    // Filled by hand, since Trade() would set a price: a transfer brings coins in without a
    // purchase, so price and fee stay unset.
    Transaction in;
    in.kind = TransactionKind::TransferIn;
    in.coin = QStringLiteral("ethereum");
    in.amount = 0.75;
    in.timeMs = day(170);
    in.note = QStringLiteral("from my hardware wallet");
    list.append(in);
    buy("bitcoin", 0.08, 200, 3.6, QStringLiteral("monthly savings plan"));
    buy("chainlink", 120, 230, 1.0);
    sell("solana", 20, 260, 1.6, QStringLiteral("took some profit"));
    buy("bitcoin", 0.05, 300, 3.1);
    sell("ethereum", 1, 330, 2.9);
    buy("polkadot", 300, 350, 1.1);
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("The dark look."));
    const QCommandLineOption tab(
        QStringLiteral("tab"), QStringLiteral("holdings, transactions or value."), QStringLiteral("tab"));
    const QCommandLineOption partial(QStringLiteral("partial"), QStringLiteral("Only some histories have come."));
    const QCommandLineOption euro(QStringLiteral("euro"), QStringLiteral("One coin bought in euros."));
    const QCommandLineOption add(QStringLiteral("add"), QStringLiteral("The Add Transaction dialog open."));
    const QCommandLineOption refused(
        QStringLiteral("refused"), QStringLiteral("The dialog open with a sell it can't save, and why."));
    const QCommandLineOption unreadable(
        QStringLiteral("unreadable"), QStringLiteral("A portfolio file that is no portfolio."));
    parser.addOptions({ dark, tab, partial, euro, add, refused, unreadable });
    parser.process(app);
    // The look is applied before the window is made, so its widgets start out with the right
    // palette.
    parser.isSet(dark) ? ApplyDarkLook(app) : ApplyLightLook(app);

    // Built once and shared: the trades take their prices from it, and the window's requests below
    // are answered from the same points.
    std::map<QString, std::vector<PricePoint>> histories;
    for (const SampleCoin &coin : Coins)
        histories[QLatin1String(coin.id)] = History(coin);

    // Declared before the window, so it's destroyed after it; the folder is removed when the
    // window is already gone.
    QTemporaryDir folder;
    if (parser.isSet(unreadable)) {
        QFile file(QDir(folder.path()).filePath(QLatin1String(PortfolioStore::FileName)));
        if (file.open(QIODevice::WriteOnly))
            file.write("date,coin,kind\n2024-03-01,bitcoin,buy\n");
    } else {
        // This store is a temporary that just writes the trades. The window is handed the folder's
        // path, not the store.
        PortfolioStore(folder.path()).addAll(SampleTransactions(histories, parser.isSet(euro)));
    }

    PortfolioWindow::Options options;
    options.folder = folder.path();
    options.locale = LocaleFormats::enUS();
    PortfolioWindow window(options);
    window.setCurrency(QStringLiteral("usd"), QStringLiteral("USD"));
    window.setDays(365);
    window.setFavourites({ QStringLiteral("bitcoin"), QStringLiteral("ethereum"), QStringLiteral("solana") });
    window.setChartStyle(ChartStyleFor(parser.isSet(dark), QApplication::palette()));
    const QDateTime fetched = QDateTime::fromMSecsSinceEpoch(EndMs, Qt::UTC);
    // As the owner answers: the prices now from the last points, the histories one after another.
    QObject::connect(
        &window, &PortfolioWindow::pricesWanted, &window, [&](const QStringList &coins, const QString &cur) {
            // Each coin asked for must be in histories, as at() throws otherwise. The three
            // favourites and the traded coins all are.
            QHash<QString, double> prices;
            for (const QString &coin : coins)
                prices.insert(coin, histories.at(coin).back().price);
            window.setPricesNow(cur, prices, fetched, false, QString());
        });
    QObject::connect(&window, &PortfolioWindow::historiesWanted, &window,
        [&](const QStringList &coins, const QString &cur, int days) {
            // Integer division: of six coins three get a history, and a single one gets none.
            const qsizetype given = parser.isSet(partial) ? coins.size() / 2 : coins.size();
            // The currency and days asked for are handed back unchanged, and the points are the
            // full year whatever they say.
            for (qsizetype i = 0; i < given; ++i)
                window.setHistory(coins[i], cur, days, histories.at(coins[i]), false);
        });
    const QString chosen = parser.value(tab);
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("PortfolioTabs"));
    // No --tab, or a value it doesn't know, shows the first tab.
    tabs->setCurrentIndex(chosen == QLatin1String("transactions") ? 1 : chosen == QLatin1String("value") ? 2 : 0);
    window.show();
    // The timer fires once app.exec() is running, so the dialog opens over a window that is
    // already on screen.
    if (parser.isSet(add) || parser.isSet(refused))
        QTimer::singleShot(300, &window, [&window] { window.addTransaction(); });
    if (parser.isSet(refused)) {
        // Must come later than the 300 ms above, since it looks for the dialog opened there.
        // Timers also fire within a dialog's own event loop, so this works if the call that opened
        // it is still waiting.
        QTimer::singleShot(600, &window, [&window] {
            auto *dialog = window.findChild<QDialog *>(QStringLiteral("TransactionDialog"));
            dialog->findChild<QComboBox *>(QStringLiteral("CoinBox"))->setCurrentText(QStringLiteral("bitcoin"));
            auto *kind = dialog->findChild<QComboBox *>(QStringLiteral("KindBox"));
            kind->setCurrentIndex(kind->findText(QStringLiteral("Sell")));
            // The sample buys add up to 0.48 bitcoin (0.15 + 0.1 + 0.1 + 0.08 + 0.05), so selling
            // 2 is more than there is, and -5 is no price.
            dialog->findChild<QLineEdit *>(QStringLiteral("AmountEdit"))->setText(QStringLiteral("2"));
            dialog->findChild<QLineEdit *>(QStringLiteral("PriceEdit"))->setText(QStringLiteral("-5"));
            // Called directly in place of a click, so that the dialog judges the entries just
            // filled in.
            dialog->accept();
        });
    }
    return app.exec();
}
