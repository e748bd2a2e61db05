// Reading INI documents of many keys: the time per key must stay flat as the count grows (a settings.ini
// of 100,000 keys reads in well under a second), and a bare line split of the same bytes beside it.
#include "core/inifile.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray Document(int keys)
{
    QByteArray text = "\xEF\xBB\xBF[Settings]\r\n";
    text.reserve(keys * 24);
    for (int i = 0; i < keys; ++i)
        text += "Key" + QByteArray::number(i) + "=Value " + QByteArray::number(i * 7) + "\r\n";
    return text + "\r\n";
}

void BM_IniParse(benchmark::State &state)
{
    const int keys = int(state.range(0));
    const QByteArray text = Document(keys);
    IniFile ini;
    for (auto _ : state) {
        if (!ini.parse(text))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(ini);
    }
    if (ini.keys(QStringLiteral("settings")).size() != keys)
        state.SkipWithError("keys were lost");
    state.SetItemsProcessed(state.iterations() * keys);
    state.SetComplexityN(keys);
}
BENCHMARK(BM_IniParse)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// A key looked up (and rewritten) in a large document, as every settings write does.
void BM_IniWriteExisting(benchmark::State &state)
{
    const int keys = int(state.range(0));
    IniFile ini;
    if (!ini.parse(Document(keys)))
        state.SkipWithError("parse failed");
    int i = 0;
    for (auto _ : state) {
        ini.writeInteger(QStringLiteral("Settings"), QStringLiteral("key%1").arg(i % keys), i);
        ++i;
    }
}
BENCHMARK(BM_IniWriteExisting)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor: the document decoded and split into lines, nothing kept.
void BM_BareLineSplit(benchmark::State &state)
{
    const int keys = int(state.range(0));
    const QByteArray text = Document(keys);
    for (auto _ : state) {
        const QString decoded = QString::fromUtf8(text);
        qsizetype lines = 0;
        for (const QStringView line : QStringView(decoded).tokenize(u'\n'))
            lines += line.isEmpty() ? 0 : 1;
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_BareLineSplit)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
