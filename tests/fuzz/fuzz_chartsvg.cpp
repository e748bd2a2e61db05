// The SVG writer of the charts with any texts in the places where outside text goes (the title, the legend's
// names, the value labels' suffix, the time axis's caption): the document always reads as XML to its end, has
// one title that reads back as the title given (less the characters XML can't hold) and no element the writer
// does not write. Runs offscreen.

#include "chart/view/chartsvg.h"
#include "chart/view/chartview.h"
#include "fuzzcheck.h"

#include <QApplication>
#include <QSet>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include <cstdlib>
#include <memory>

namespace {

struct Charts
{
    QWidget panel;
    ChartView *price = nullptr;
    ChartView *lower = nullptr;
};

Charts *charts = nullptr;
QString tickLabel; // the time axis's one label

// The text a part of the input stands for: UTF-8, or with a first byte of 1 raw UTF-16 (to reach unpaired
// surrogates and U+FFFE). At most 200 UTF-16 units: what matters is each character, and the title's glyphs of a
// long text would take the time.
QString textOf(QByteArrayView part)
{
    QString text;
    if (!part.isEmpty() && part.front() == '\x01') {
        part = part.sliced(1);
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(part.data()), part.size() / 2);
    } else {
        text = QString::fromUtf8(part);
    }
    text.truncate(200);
    return text;
}

// The title as a reader gets it back: the characters XML 1.0 allows, a pair of surrogates as one.
QString xmlAllowed(const QString &text)
{
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            kept += text.mid(i, 2);
            ++i;
        } else if ((c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || c == 0x9 || c == 0xA || c == 0xD) {
            kept += QChar(c);
        }
    }
    return kept;
}

} // namespace

// Qt's font fallback hands fontconfig new patterns for new characters, and fontconfig keeps what it makes of them
// where LeakSanitizer can't see it: not ours to find.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(*argc, *argv);
    charts = new Charts;
    auto *layout = new QVBoxLayout(&charts->panel);
    charts->price = new ChartView(&charts->panel);
    charts->lower = new ChartView(&charts->panel);
    charts->lower->setSeriesKind(ChartView::SeriesKind::Area);
    layout->addWidget(charts->price, 3);
    layout->addWidget(charts->lower, 1);
    charts->panel.resize(480, 320);
    const std::vector<double> xs { 1700000000000, 1700003600000, 1700007200000, 1700010800000 };
    charts->price->setPoints(xs, { 10.5, 12.25, 11.0, 13.5 });
    charts->lower->setPoints(xs, { 1e9, 2e9, 3e9, 4e9 });
    charts->price->setTimeAxis([](double from, double to, double span, const TextWidth &) {
        return std::vector<AxisTick> { { (from + to) / 2, span / 2, tickLabel } };
    });
    charts->panel.show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Parts separated by 0xFF, a byte that no UTF-8 text holds.
    const QList<QByteArray> parts = FuzzBytes(data, size).split('\xFF');
    const auto part = [&](qsizetype i) { return i < parts.size() ? textOf(parts[i]) : QString(); };
    const QString title = part(0);
    tickLabel = part(5);
    ChartView *price = charts->price;
    price->setTitle(title);
    price->setSeriesName(part(1));
    price->setStudyLines({ { part(2), Qt::blue, { 1700000000000, 1700010800000 }, { 11.0, 12.0 } } });
    price->setValueSuffix(part(3));
    price->setTimeAxisCaption(part(4));

    const QByteArray svg = ChartsSvg(&charts->panel, { price, charts->lower }, title);
    QXmlStreamReader reader(svg);
    static const QSet<QString> written { "svg", "title", "desc", "defs", "g", "path", "polyline", "polygon", "rect",
        "text", "image", "linearGradient", "radialGradient", "stop", "ellipse", "circle", "line" };
    int titles = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        FUZZ_REQUIRE(written.contains(reader.name().toString()));
        if (reader.name() == QLatin1String("title")) {
            ++titles;
            FUZZ_REQUIRE(reader.readElementText() == xmlAllowed(title));
        }
    }
    FUZZ_REQUIRE(!reader.hasError());
    FUZZ_REQUIRE(titles == (xmlAllowed(title).isEmpty() ? 0 : 1));
    return 0;
}
