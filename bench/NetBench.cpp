// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the service-access helpers that run on every answer and every post.

#include "Fixtures.h"
#include "J.h"
#include "PercentEncode.h"
#include "Site.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// J::parse is QJsonDocument::fromJson plus a wrapper; this pair shows what the wrapper costs.
void decodeQJsonDocument(benchmark::State &state)
{
    // Built before the loop, so that generating the fixture is not timed.
    const QByteArray body = Fixtures::chatAnswer();
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        // Without this the compiler could drop a result that nobody reads, and the decoding with
        // it.
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.SetLabel(std::to_string(body.size()) + " B body");
}
BENCHMARK(decodeQJsonDocument);

void decodeJ(benchmark::State &state)
{
    const QByteArray body = Fixtures::chatAnswer();
    // 150 is the default count of chatAnswer(), and both must change together. The check keeps a
    // failed decode, which could end early, from passing for a fast one.
    if (J::parse(body)[u"msgs"].arr().size() != 150) {
        state.SkipWithError("the chat fixture does not decode");
        return;
    }
    for (auto _ : state) {
        const J answer = J::parse(body);
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(state.iterations() * body.size());
    state.SetLabel(std::to_string(body.size()) + " B body");
}
BENCHMARK(decodeJ);

// What the chat list does with each message of an answer: 8 keys a message, 125 messages.
void readKeys(benchmark::State &state)
{
    // The answer is parsed once, outside the timing: the loop measures only the key lookups and
    // the conversions.
    const QList<J> msgs = J::parse(Fixtures::chatAnswer())[u"msgs"].arr();
    constexpr int messages = 125;
    constexpr int keysPerMessage = 8;
    // The loop indexes the list without a check of its own, so a shorter fixture must stop here.
    if (msgs.size() < messages) {
        state.SkipWithError("the chat fixture has too few messages");
        return;
    }
    for (auto _ : state) {
        for (int m = 0; m < messages; ++m) {
            const J &msg = msgs[m];
            benchmark::DoNotOptimize(msg[u"id"].d());
            // About a third of the "uid" values are text and the others numbers, so both forms are
            // read here.
            benchmark::DoNotOptimize(msg[u"uid"].d());
            benchmark::DoNotOptimize(msg[u"pseudo"].s());
            benchmark::DoNotOptimize(msg[u"avatar"].s());
            benchmark::DoNotOptimize(msg[u"txt"].s());
            benchmark::DoNotOptimize(msg[u"ts"].d());
            benchmark::DoNotOptimize(msg[u"vip"].b());
            // "mod" is the number 0 or 1 in the fixture, whereas "vip" is a JSON boolean.
            benchmark::DoNotOptimize(msg[u"mod"].b());
        }
    }
    // One iteration counts as 125 * 8 = 1000 items, so the rate reported is in keys per second.
    state.SetItemsProcessed(state.iterations() * messages * keysPerMessage);
}
BENCHMARK(readKeys);

void percentEncodeMixed(benchmark::State &state)
{
    const QString text = Fixtures::mixedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(percentEncode(text));
    // Counts the UTF-8 bytes going in, not the longer encoded text coming out.
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    state.SetLabel(std::to_string(text.toUtf8().size()) + " B of UTF-8");
}
BENCHMARK(percentEncodeMixed);

void formBodyChatPost(benchmark::State &state)
{
    const Site::Fields fields = Fixtures::chatPostFields();
    for (auto _ : state)
        benchmark::DoNotOptimize(Site::formBody(fields));
    // An item is one field, so a post counts for ten.
    state.SetItemsProcessed(state.iterations() * fields.size());
}
BENCHMARK(formBodyChatPost);

} // namespace

BENCHMARK_MAIN();
