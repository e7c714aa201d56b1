// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of reading VAST documents with regular expressions, against the floor of one pass of an
// XML tokenizer over the same text (which would still have to find and gather the elements).

#include "AdTags.h"
#include "Vast.h"

#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

const QString origin = u"https://ads.example"_s;

// The development service's 15 s inline ad: six media files, seven tracking events, CDATA.
QString inlineDocument()
{
    return AdTags::inlineDocument(origin, u"i15"_s, 15, u"25%"_s);
}

QString wrapperDocument()
{
    return AdTags::wrapperDocument(origin, u"w1"_s, origin + u"/vast/inline?cb=[CACHEBUSTING]"_s);
}

void label(benchmark::State &state, const QString &doc)
{
    state.SetBytesProcessed(state.iterations() * doc.size() * qsizetype(sizeof(QChar)));
    state.SetLabel(std::to_string(doc.size()) + " characters");
}

void tokenize(benchmark::State &state, const QString &doc)
{
    for (auto _ : state) {
        QXmlStreamReader xml(doc);
        while (!xml.atEnd())
            benchmark::DoNotOptimize(xml.readNext());
    }
    label(state, doc);
}

void parse(benchmark::State &state, const QString &doc, bool inLine)
{
    VastAd first;
    if (Vast::parse(doc, first, false).done != inLine || first.mediaUrl.isEmpty() != !inLine) {
        state.SkipWithError("the document does not read as expected");
        return;
    }
    for (auto _ : state) {
        VastAd ad;
        benchmark::DoNotOptimize(Vast::parse(doc, ad, false));
        benchmark::DoNotOptimize(ad);
    }
    label(state, doc);
}

void tokenizeInline(benchmark::State &state)
{
    tokenize(state, inlineDocument());
}
BENCHMARK(tokenizeInline);

void parseInline(benchmark::State &state)
{
    parse(state, inlineDocument(), true);
}
BENCHMARK(parseInline);

void tokenizeWrapper(benchmark::State &state)
{
    tokenize(state, wrapperDocument());
}
BENCHMARK(tokenizeWrapper);

void parseWrapper(benchmark::State &state)
{
    parse(state, wrapperDocument(), false);
}
BENCHMARK(parseWrapper);

} // namespace

BENCHMARK_MAIN();
