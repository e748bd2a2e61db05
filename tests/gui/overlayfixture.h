#pragma once

// The overlay tests' pictures: a blank image with a plot in it, the label font, and ways to find colours
// and ink in what was painted.

#include "app/theme.h"
#include "chart/logaxis.h"
#include "chart/timeaxis.h"
#include "chart/view/autorefreshindicator.h"
#include "chart/view/chartoverlay.h"
#include "chart/view/chartview.h"
#include "core/localeformats.h"
#include "widgets/infobar.h"

#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <random>
#include <tuple>

inline const QColor kBackground(50, 50, 50); // the lightest grey of the dark price chart's background
inline const QRect kPlot(40, 10, 400, 200); // inside a 460 x 240 image

inline QFont labelFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

inline QImage blank(QSize size = QSize(460, 240))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBackground);
    return image;
}

inline bool near(QRgb a, const QColor &b, int tolerance = 40)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// The columns of a row range that hold any pixel unlike the background, as runs [first, last] split where at
// least `gap` blank columns lie between them.
inline std::vector<std::pair<int, int>> inkRuns(const QImage &image, int top, int bottom, int gap)
{
    std::vector<std::pair<int, int>> runs;
    int blankColumns = gap;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && !ink; ++y)
            ink = !near(image.pixel(x, y), kBackground, 6);
        if (!ink) {
            ++blankColumns;
            continue;
        }
        if (blankColumns >= gap || runs.empty())
            runs.push_back({ x, x });
        else
            runs.back().second = x;
        blankColumns = 0;
    }
    return runs;
}

inline int countNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 40)
{
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += near(image.pixel(x, y), colour, tolerance);
    return n;
}

// A price walk of n points, hourly
inline void walk(int n, std::vector<double> &xs, std::vector<double> &ys, double start, double volatility, double drift)
{
    std::mt19937 rng(11);
    std::normal_distribution<double> step(drift, volatility);
    double price = start;
    for (int i = 0; i < n; ++i) {
        xs.push_back(1.7e12 + i * 3600000.0);
        ys.push_back(price);
        price *= std::exp(step(rng));
    }
}

// A status line as the main window has it: the update time taking the room, the indicator, the credit on the
// right.
inline std::tuple<QLabel *, AutoRefreshIndicator *, QLabel *> statusLine(QWidget &status)
{
    auto *row = new QHBoxLayout(&status);
    row->setContentsMargins(4, 0, 4, 0);
    auto *updated = new QLabel(QStringLiteral("Last updated: 11/14/2023 10:13:20 PM"), &status);
    auto *indicator = new AutoRefreshIndicator(&status);
    auto *credit = new QLabel(QStringLiteral("Data provided by CoinGecko"), &status);
    row->addWidget(updated, 1);
    row->addWidget(indicator);
    row->addWidget(credit, 0, Qt::AlignRight);
    return { updated, indicator, credit };
}
