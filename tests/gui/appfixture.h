#pragma once

// A main window in a temporary data folder whose endpoints.ini points at a fake CoinGecko on 127.0.0.1.
// Exit, restarts and opened links are recorded instead of carried out.

#include "app/appform.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/systemtheme.h"
#include "support/fakeserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <memory>

struct AppFixture
{
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<QTemporaryDir> dir;
    QString folder;
    int quits = 0;
    QStringList started;
    QList<QStringList> startedArguments;
    QList<QUrl> opened;
    int uiLanguageId = 1033; ///< the desktop's language; the language files are in folder + "Languages"
    bool updateCheck = false; ///< run the update check (against the same fake server)

    void setUp()
    {
        server = std::make_unique<FakeServer>();
        dir = std::make_unique<QTemporaryDir>();
        folder = dir->path() + u'/';
        pointAt(server->baseUrl());
        quits = 0;
        updateCheck = false;
        started.clear();
        startedArguments.clear();
        opened.clear();
        uiLanguageId = 1033;
        Dialogs::takeShown();
        SetSystemPrefersDarkOverride(false);
    }

    /// Points the next window's services at another server than the fake CoinGecko.
    void pointAt(const QString &baseUrl)
    {
        QFile endpoints(folder + QStringLiteral("endpoints.ini"));
        QVERIFY(endpoints.open(QIODevice::WriteOnly));
        endpoints.write(("[Endpoints]\r\nCoinGeckoApi=" + baseUrl + "\r\nMakerSite=" + baseUrl + "\r\n").toUtf8());
    }

    void tearDown()
    {
        server.reset();
        dir.reset();
        SetSystemPrefersDarkOverride(std::nullopt);
    }

    std::unique_ptr<TAppForm> makeForm(
        bool firstRefresh, const LocaleFormats &locale = LocaleFormats::enUS(), const HttpOptions &chartHttp = {})
    {
        AppStartOptions options;
        options.chartHttp = chartHttp;
        options.dataFolder = folder;
        options.startFirstRefresh = firstRefresh;
        options.locale = locale;
        options.quit = [this] { ++quits; };
        options.startDetached = [this](const QString &program, const QStringList &arguments) {
            started.append(program);
            startedArguments.append(arguments);
            return true;
        };
        options.openUrl = [this](const QUrl &url) { opened.append(url); };
        options.languageFolder = folder + QStringLiteral("Languages");
        options.uiLanguageId = uiLanguageId;
        // update.ini goes to the temporary folder, never to the user's own config folder.
        options.updateStoreFolder = folder;
        options.startUpdateCheck = updateCheck;
        return std::make_unique<TAppForm>(options);
    }

    void writeSettings(const QByteArray &lines)
    {
        QFile file(folder + QStringLiteral("settings.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\r\n" + lines);
    }

    QString storedValue(const QString &key) const
    {
        IniFile ini(folder + QStringLiteral("settings.ini"));
        if (!ini.load())
            return QStringLiteral("<unreadable>");
        return ini.readString(QStringLiteral("Settings"), key, QStringLiteral("<absent>"));
    }
};

/// A market_chart reply with the given [time, price] points and market caps proportional to them.
inline QByteArray ChartReplyJson(std::initializer_list<std::pair<qint64, double>> prices)
{
    QByteArray prs, caps;
    for (const auto &[t, v] : prices) {
        const QByteArray time = QByteArray::number(t);
        prs += (prs.isEmpty() ? "" : ",") + QByteArray("[") + time + "," + QByteArray::number(v, 'g', 17) + "]";
        caps += (caps.isEmpty() ? "" : ",") + QByteArray("[") + time + "," + QByteArray::number(v * 19.6e6, 'g', 17)
            + "]";
    }
    return "{\"prices\":[" + prs + "],\"market_caps\":[" + caps + "],\"total_volumes\":[]}";
}
