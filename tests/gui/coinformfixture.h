/*
 * Opens coin picker windows against a local fake server and drives them through their real
 * widgets. A test calls setUp() first, since open() uses the server and catalogue made there, then
 * waits with waitForRead() before it looks at the rows or ticks them. Windows opened in one test
 * share its catalogue and favourites. tearDown() ends the windows before the server.
 */
#pragma once

// The coin picker's tests share this: a fake CoinGecko, a catalogue and favourites to open the picker on,
// and ways to find and press its controls.

#include "catalogue/coincatalogue.h"
#include "catalogue/coinform.h"
#include "core/localeformats.h"
#include "support/fakeserver.h"
#include "support/samplereplies.h"
#include "widgets/dialogs.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <atomic>
#include <latch>

inline const QString CoinListPath = QStringLiteral("/api/v3/coins/list");

// Catalogue order A, B, C.
inline const QList<SampleReplies::Coin> Abc = {
    { "alpha-btc", "abtc", "Alpha Wrapped" },
    { "bitcoin", "btc", "Bitcoin" },
    { "cardano", "ada", "Cardano" },
};

inline FakeServer::Reply Reply(int status, const QByteArray &body)
{
    FakeServer::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

inline FakeServer::Reply Ok(const QByteArray &body)
{
    return Reply(200, body);
}

struct CoinFormFixture
{
    // Starts each test with a new catalogue and one favourite, whose id is also in Abc.
    void setUp()
    {
        m_server = std::make_unique<FakeServer>();
        m_catalogue = std::make_unique<CoinCatalogue>();
        m_favorites = { "bitcoin" };
        Dialogs::takeShown();
    }

    void tearDown()
    {
        // A window the test has already deleted left a null QPointer here, and deleting null does
        // nothing.
        for (const QPointer<TFormCoins> &form : std::as_const(m_forms))
            delete form.data();
        m_forms.clear();
        m_server.reset();
    }

    TFormCoins *open(const LocaleFormats &locale = LocaleFormats::enUS())
    {
        // The callback reads m_favorites whenever it is called, through this, so the fixture must
        // stay in place while the window lives.
        auto *form = new TFormCoins(
            *m_catalogue, m_server->baseUrl(), [this] { return m_favorites; }, locale);
        m_forms.append(form);
        form->show();
        return form;
    }

    static bool waitForRead(TFormCoins *form)
    {
        // The read starts when the window's opening timer fires, and re-enables "Update List" when done.
        const QTimer *opening = form->findChild<QTimer *>(QStringLiteral("Timer1"));
        // An enabled button alone proves nothing before the timer has fired, so all three
        // conditions must hold together. Gives false without the timer or after 10 seconds.
        return opening && QTest::qWaitFor([&] {
            return !opening->isActive() && button(form, "Button1")->isEnabled() && !form->statusText().isEmpty();
        }, 10000);
    }

    static QTableView *list(TFormCoins *form) { return form->listView(); }
    static QPushButton *button(TFormCoins *form, const char *name)
    {
        // Null when no button has that name; waitForRead() uses the result unchecked.
        return form->findChild<QPushButton *>(QLatin1String(name));
    }

    static QStringList tickedIds(TFormCoins *form)
    {
        QStringList ids;
        const QAbstractItemModel *model = list(form)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // Column 0 carries both the tick and the id, so the ids come in the model's row order.
            if (model->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked)
                ids.append(model->index(row, 0).data().toString());
        }
        return ids;
    }

    // Records what "OK" hands over and answers as the main window would.
    static void recordSaves(TFormCoins *form, QList<FavoriteTexts> &saved, bool answer = true)
    {
        // The list is held by reference and must outlive the callback; an answer of false plays a
        // save that failed.
        form->setSaveFavorites([&saved, answer](const FavoriteTexts &favorites) {
            saved.append(favorites);
            return answer;
        });
    }

    static QPoint tickPoint(TFormCoins *form, int row)
    {
        // The tick box sits at the left edge of the first cell.
        QTableView *view = list(form);
        // The rectangle is in viewport coordinates, as click() needs, so the row must be scrolled
        // into view. With the cell's left at 0 and a 16 pixel indicator, x is 0 + 3 + 8 = 11.
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        const int indicator = view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view);
        return QPoint(cell.left() + 3 + indicator / 2, cell.center().y());
    }

    static void click(TFormCoins *form, const QPoint &pos)
    {
        // Item views take mouse events on their viewport, not on the outer widget.
        QTest::mouseClick(list(form)->viewport(), Qt::LeftButton, {}, pos);
    }

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<CoinCatalogue> m_catalogue;
    QStringList m_favorites;
    // The windows have no other owner here; tearDown() deletes those still alive.
    QList<QPointer<TFormCoins>> m_forms;
};
